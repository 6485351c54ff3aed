// zemrak_sample_generator SAMPLE_DIR STAGE_DIR: assembles the sources of the bundled sample issue
// in STAGE_DIR for zemrak-make: copies the texts written by hand (manifest, sections, articles,
// lists) from SAMPLE_DIR, paints the artwork and the animations and composes the music. Run by
// the build.
// zemrak_sample_generator --icons ICON_DIR WINDOW_ICON_SOURCE: paints the program's icons into
// ICON_DIR (<n>x<n>.png at each of the icon theme's sizes) and writes the window icon's source.
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "artwork.h"
#include "icon.h"
#include "tune.h"

namespace fs = std::filesystem;
using namespace zemrak::sample;

namespace {

// The folders of hand-written sources; the stage's copies are replaced as a whole so that a
// source removed from the sample disappears from the issue too.
constexpr const char* kTextFolders[] = {"sections", "articles", "lists"};

void CopyTexts(const fs::path& sample, const fs::path& stage) {
  fs::create_directories(stage);
  fs::copy_file(sample / "issue.toml", stage / "issue.toml", fs::copy_options::overwrite_existing);
  for (const char* folder : kTextFolders) {
    fs::remove_all(stage / folder);
    fs::create_directories(stage / folder);
    for (const auto& entry : fs::directory_iterator(sample / folder)) {
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), stage / folder / entry.path().filename());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--icons") {
    try {
      const Canvas artwork = IconArtwork();
      WriteThemeIcons(artwork, argv[2]);
      WriteWindowIconSource(artwork, argv[3]);
    } catch (const std::exception& e) {
      std::cerr << "zemrak_sample_generator: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }
  if (argc != 3) {
    std::cerr << "usage: zemrak_sample_generator SAMPLE_DIR STAGE_DIR\n"
                 "       zemrak_sample_generator --icons ICON_DIR WINDOW_ICON_SOURCE\n";
    return 2;
  }
  const fs::path sample = argv[1], stage = argv[2];
  try {
    const auto start = std::chrono::steady_clock::now();
    CopyTexts(sample, stage);
    WriteArtwork(PaintArtwork(), stage);
    fs::create_directories(stage / "music");
    const auto module = SampleTune().Serialize();
    std::ofstream(stage / "music" / "zemrak6.s3m", std::ios::binary)
        .write(reinterpret_cast<const char*>(module.data()),
               static_cast<std::streamsize>(module.size()));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::cout << "sample issue sources ready in " << stage.string() << " (" << ms << " ms)\n";
  } catch (const std::exception& e) {
    std::cerr << "zemrak_sample_generator: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
