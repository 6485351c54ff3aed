/*
 * Makes a small data file out of generated pictures and puts the shared screen, mouse and event
 * state in order around a test. One-colour pictures and block animations are compressed or
 * encoded, gathered in a DataFileWriter and built into the temporary folder by the fixture's
 * constructor. PixelOf turns the same colours into the values a hi-colour screen holds. Screen and
 * mouse start only on request and are stopped only if the screen opened.
 */
#include "support/reader_fixture.h"

#include "codec/implode.h"
#include "display/mouse.h"
#include "display/screen.h"
#include "format/indexed_picture_record.h"
#include "framework/event.h"
#include "issue_build/flc_encoder.h"
#include "runtime/xms.h"

namespace zemrak::test_support {

// Each channel keeps its top five bits, red highest: {200, 40, 40} gives 25 << 10 | 5 << 5 | 5,
// which is 25765.
Pixel PixelOf(Rgb colour) {
  return static_cast<Pixel>(((colour[0] >> 3) << 10) | ((colour[1] >> 3) << 5) | (colour[2] >> 3));
}

std::vector<std::uint8_t> SolidPicture(std::uint16_t width, std::uint16_t height, Rgb colour) {
  IndexedPictureRecord picture;
  picture.Width = width;
  picture.Height = height;
  // Every pixel is index 1, whose colour lies in bytes 3 to 5 of the palette. Widening before the
  // multiplication keeps large sizes out of int arithmetic.
  picture.Indices.assign(std::size_t{width} * height, 1);
  picture.Palette[3] = colour[0];
  picture.Palette[4] = colour[1];
  picture.Palette[5] = colour[2];
  return Implode(picture.Serialize(), ImplodeLiterals::Binary, 4096);
}

Rgb CoverEntryColour(int k) {
  return {static_cast<std::uint8_t>(40 + 50 * k), 200, static_cast<std::uint8_t>(240 - 40 * k)};
}
// A step of 8 moves the five-bit channel of PixelOf by exactly one, so neighbouring frames stay
// distinct; frame 32 would wrap to 0.
Rgb ExitFrameColour(int frame) { return {static_cast<std::uint8_t>(8 * frame), 80, 248}; }
Rgb InfoFrameColour(int frame) { return {248, static_cast<std::uint8_t>(8 * frame), 120}; }

std::vector<std::uint8_t> FixtureAnimation(int frames, Rgb (*colour)(int), std::int64_t at,
                                           std::int32_t end_offset) {
  std::vector<IndexedPictureRecord> pictures;
  for (int f = 1; f <= frames; ++f) {
    IndexedPictureRecord picture;
    picture.Width = 200;
    picture.Height = 160;
    picture.Indices.assign(200 * 160, 0);
    for (int y = 0; y < kFrameBlockHeight; ++y) {
      std::fill_n(picture.Indices.begin() + y * 200, kFrameBlockWidth, 1);
    }
    const Rgb c = colour(f);
    std::copy(c.begin(), c.end(), picture.Palette.begin() + 3);
    pictures.push_back(std::move(picture));
  }
  return EncodeFlc(pictures, 50, at, end_offset);
}

DataFileWriter SharedPicturesDataFile() {
  // Compressed once: every test of the application starts from these.
  static const std::vector<std::uint8_t> background = SolidPicture(640, 480, kBackgroundColour);
  static const std::vector<std::uint8_t> backdrop = SolidPicture(640, 480, kBackdropColour);
  static const std::vector<std::uint8_t> title = SolidPicture(640, 480, kTitleColour);
  static const std::vector<std::vector<std::uint8_t>> cover = [] {
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int k = 0; k < 4; ++k) {
      pictures.push_back(
          SolidPicture(kCoverPictureWidth, kCoverPictureHeight, CoverEntryColour(k)));
    }
    return pictures;
  }();
  DataFileWriter writer;
  writer.Header().Signature = kDataFileSignature;
  writer.AddFor(&DataFileHeader::BackgroundPicture, background);
  writer.AddFor(&DataFileHeader::ArticleBackdrop, backdrop);
  writer.AddFor(&DataFileHeader::TitlePicture, title);
  writer.AddFor(&DataFileHeader::CoverPicture1, cover[0]);
  writer.AddFor(&DataFileHeader::CoverPicture2, cover[1]);
  writer.AddFor(&DataFileHeader::CoverPicture3, cover[2]);
  writer.AddFor(&DataFileHeader::CoverPicture4, cover[3]);
  // The end chunks reach the items' end offsets wherever tables added later move the animations.
  writer.AddFor(&DataFileHeader::ExitAnimation,
                FixtureAnimation(kFixtureExitFrames, ExitFrameColour, writer.NextOffset(), 145000));
  // NextOffset is asked again after the exit animation has gone in, since an animation is encoded
  // for the place it will have in the file.
  writer.AddFor(&DataFileHeader::InfoAnimation,
                FixtureAnimation(kFixtureInfoFrames, InfoFrameColour, writer.NextOffset(), 30000));
  return writer;
}

ReaderFixture::ReaderFixture() {
  ResetEventSource();
  WriteDataFile(SharedPicturesDataFile());
}

ReaderFixture::~ReaderFixture() {
  // The members are still alive in the destructor's body, so the machine is there while mouse and
  // screen stop.
  if (screen_started_) {
    MouseStop();
    TextMode();
  }
}

bool ReaderFixture::StartScreenAndMouse(bool with_mouse) {
  // Whether there is a mouse has to be settled before MouseStart.
  Machine().SetMousePresent(with_mouse);
  if (!SetVideoMode(kHiColorMode)) return false;
  screen_started_ = true;
  MouseStart();
  return true;
}

void ReaderFixture::WriteDataFile(const DataFileWriter& writer) {
  dir_.Write(kDataFileName, writer.Build());
}

}  // namespace zemrak::test_support
