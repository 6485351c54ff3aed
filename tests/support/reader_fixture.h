// Runs the reader's code in-process on the headless machine: a fresh folder with a small data
// file, the machine installed for the test's lifetime, the extended memory and the shared state
// of the screen and the event source as at a fresh start.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/pixel.h"
#include "headless/headless_machine.h"
#include "runtime/xms.h"
#include "format/data_file_writer.h"
#include "storage/data_file.h"
#include "support/installed_machine.h"
#include "support/temp_dir.h"

namespace zemrak::test_support {

using Rgb = std::array<std::uint8_t, 3>;

// The hi-colour pixel a palette colour converts to.
Pixel PixelOf(Rgb colour);
// A stored picture of one colour, compressed.
std::vector<std::uint8_t> SolidPicture(std::uint16_t width, std::uint16_t height, Rgb colour);

// Colours of the fixture's full-screen pictures.
inline constexpr Rgb kBackgroundColour = {200, 40, 40};
inline constexpr Rgb kBackdropColour = {40, 200, 40};
inline constexpr Rgb kTitleColour = {40, 40, 200};

// The cover's pictures: entry k's highlight (kCoverPictureWidth x kCoverPictureHeight, one
// colour), and the animated items' frames (frame f, from 1, a block of one colour at the top left
// of the 200 x 160 area, the rest transparent).
inline constexpr std::uint16_t kCoverPictureWidth = 260;
inline constexpr std::uint16_t kCoverPictureHeight = 50;
inline constexpr int kFrameBlockWidth = 100;
inline constexpr int kFrameBlockHeight = 80;
Rgb CoverEntryColour(int k);
Rgb ExitFrameColour(int frame);
Rgb InfoFrameColour(int frame);
// Frames of the fixture's animations, as the animated items get them.
inline constexpr int kFixtureExitFrames = 16;
inline constexpr int kFixtureInfoFrames = 12;
std::vector<std::uint8_t> FixtureAnimation(int frames, Rgb (*colour)(int), std::int64_t at,
                                           std::int32_t end_offset);

// A data file with the pictures the application, the title screen and the cover load and the two
// animations of the cover's items.
DataFileWriter SharedPicturesDataFile();

class ReaderFixture {
 public:
  ReaderFixture();
  ~ReaderFixture();
  ReaderFixture(const ReaderFixture&) = delete;
  ReaderFixture& operator=(const ReaderFixture&) = delete;

  HeadlessMachine& Machine() { return installed_.Machine(); }
  // Opens the hi-colour screen and starts the mouse (when the machine has one), as the
  // application's start does; the fixture stops both again when it ends. Answers whether the
  // screen opened.
  bool StartScreenAndMouse(bool with_mouse = true);
  TempDir& Dir() { return dir_; }
  void WriteDataFile(const DataFileWriter& writer);

 private:
  XmsDriver xms_;  // the extended memory as at a fresh start
  TempDir dir_;
  InstalledMachine installed_;
  bool screen_started_ = false;
};

}  // namespace zemrak::test_support
