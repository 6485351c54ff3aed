#include "support/reader_fixture.h"

#include <memory>

#include "codec/implode.h"
#include "display/cursor.h"
#include "display/mouse.h"
#include "display/screen.h"
#include "format/indexed_picture_record.h"
#include "framework/event.h"
#include "runtime/xms.h"

namespace zemrak::test_support {

Pixel PixelOf(Rgb colour) {
  return static_cast<Pixel>(((colour[0] >> 3) << 10) | ((colour[1] >> 3) << 5) | (colour[2] >> 3));
}

std::vector<std::uint8_t> SolidPicture(std::uint16_t width, std::uint16_t height, Rgb colour) {
  IndexedPictureRecord picture;
  picture.Width = width;
  picture.Height = height;
  picture.Indices.assign(std::size_t{width} * height, 1);
  picture.Palette[3] = colour[0];
  picture.Palette[4] = colour[1];
  picture.Palette[5] = colour[2];
  return Implode(picture.Serialize(), ImplodeLiterals::Binary, 4096);
}

DataFileWriter SharedPicturesDataFile() {
  // Compressed once: every test of the application starts from these.
  static const std::vector<std::uint8_t> background = SolidPicture(640, 480, kBackgroundColour);
  static const std::vector<std::uint8_t> backdrop = SolidPicture(640, 480, kBackdropColour);
  static const std::vector<std::uint8_t> title = SolidPicture(640, 480, kTitleColour);
  DataFileWriter writer;
  writer.AddFor(&DataFileHeader::BackgroundPicture, background);
  writer.AddFor(&DataFileHeader::ArticleBackdrop, backdrop);
  writer.AddFor(&DataFileHeader::TitlePicture, title);
  return writer;
}

ReaderFixture::ReaderFixture() {
  ResetCursor();
  ResetEventSource();
  auto machine = std::make_unique<HeadlessMachine>();
  machine_ = machine.get();
  InstallMachine(std::move(machine));
  WriteDataFile(SharedPicturesDataFile());
}

ReaderFixture::~ReaderFixture() {
  if (screen_started_) {
    MouseStop();
    TextMode();
  }
  InstallMachine(nullptr);
  ResetCursor();
}

bool ReaderFixture::StartScreenAndMouse(bool with_mouse) {
  machine_->SetMousePresent(with_mouse);
  if (!SetVideoMode(kHiColorMode)) return false;
  screen_started_ = true;
  MouseStart();
  return true;
}

void ReaderFixture::WriteDataFile(const DataFileWriter& writer) {
  dir_.Write(kDataFileName, writer.Build());
}

}  // namespace zemrak::test_support
