// Fuzz target of the picture loading into the Arena and its drawing on the headless machine's
// screen. The input's first byte chooses what the rest is:
//   even: the data file "zemrak6.dat", its stream at offset 0 loaded with LoadPicture, and the
//         reader's table lookups done on it;
//   odd:  a stored picture already decompressed, put into the Arena and converted there.
// The picture is then drawn, drawn transparently, cut out and darkened. A damaged picture may end
// the program as a damaged data file (ProgramExit): that is the designed outcome.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include "display/pixel.h"
#include "display/screen.h"
#include "headless/headless_machine.h"
#include "machine/machine.h"
#include "runtime/program_exit.h"
#include "runtime/xms.h"
#include "scratch_folder.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "storage/picture_buffer.h"

namespace {

using namespace zemrak;

void PutInArena(std::int32_t at, std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> even(bytes.begin(), bytes.end());
  if (even.size() % 2 != 0) even.push_back(0);
  Arena().Seek(at);
  for (std::size_t done = 0; done < even.size(); done += 0x8000) {
    Arena().Write(std::span<const std::uint8_t>(even).subspan(
        done, std::min<std::size_t>(0x8000, even.size() - done)));
  }
}

void ShowPicture(std::int32_t position, std::int16_t dx, std::int16_t dy) {
  DrawPicture(position);
  DrawPictureTransparent(position, Point{dx, dy});
  ImageBlock region;
  ExtractRegion(
      position,
      Rect{dx, dy, static_cast<std::int16_t>(dx + 40), static_cast<std::int16_t>(dy + 30)}, region);
  const std::int32_t darker = DerivePicture(position);
  DrawPicture(darker);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zemrak_fuzz::WorkInScratchFolder("picture");
  InstallMachine(std::make_unique<HeadlessMachine>());
  if (!SetVideoMode(kHiColorMode)) std::abort();
  static XmsDriver* xms = new XmsDriver;  // its own memory, for the whole run
  (void)xms;
  Arena().Init(kArenaKb);
  if (!Arena().Ok) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const auto dx = static_cast<std::int16_t>(size > 1 ? static_cast<std::int8_t>(data[1]) : 0);
  const auto dy = static_cast<std::int16_t>(size > 2 ? static_cast<std::int8_t>(data[2]) : 0);
  CutArenaBack(0);
  try {
    if (data[0] % 2 == 0) {
      {
        std::ofstream out(kDataFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(rest.data()),
                  static_cast<std::streamsize>(rest.size()));
      }
      if (!rest.empty()) {
        try {
          ReadDataFileHeader();
          for (std::uint16_t n : {0, 1, 2, 0xFFFF}) {
            (void)SectionOffset(n);
            (void)ListOffset(n);
            (void)ArticleOffset(n);
          }
          for (std::uint16_t k = 0; k < 5; ++k) (void)CoverTarget(k);
        } catch (const ProgramExit&) {
        }
      }
      ShowPicture(LoadPicture(0), dx, dy);
    } else {
      PutInArena(kLoadGapBytes, rest);
      Arena().Seek(kLoadGapBytes + static_cast<std::int32_t>(rest.size()));
      Arena().Truncate();
      ConvertPicture(kLoadGapBytes, 0);
      ShowPicture(0, dx, dy);
    }
  } catch (const ProgramExit&) {
  }
  return 0;
}
