// A reading session of a small issue on the headless machine, in-process: the fixture's data file
// with a cover block and the sections a test gives, the program run with its title screen and
// cover, scripted input, and looks at the screen at chosen virtual times.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "display/pixel.h"
#include "format/rect.h"
#include "format/section_block.h"
#include "support/reader_fixture.h"

namespace zemrak::test_support {

SectionItem Entry(std::uint8_t kind, const std::string& title, std::uint16_t target = 1);
std::vector<SectionItem> Entries(std::size_t count, std::uint8_t kind = 1);

// Adds the sections (numbered from 1) and a cover whose entries 0 to 3 open sections
// cover_targets[k] to a data file being written.
void AddSectionsAndCover(DataFileWriter& writer,
                         const std::vector<std::vector<SectionItem>>& sections,
                         std::array<std::uint16_t, 4> cover_targets = {1, 2, 3, 4});

// The fixture's data file with the given sections (numbered from 1) and a cover whose entries
// 0 to 3 open sections cover_targets[k].
DataFileWriter SectionsDataFile(const std::vector<std::vector<SectionItem>>& sections,
                                std::array<std::uint16_t, 4> cover_targets = {1, 2, 3, 4});

// Where the fixture's pictures show on the screen.
Point CoverEntryProbe(int k);
inline constexpr Point kExitItemProbe{11, 322};
inline constexpr Point kInfoItemProbe{458, 355};
// The standard panel of 45 characters.
inline constexpr std::int16_t kPanelLeft = 132;
inline constexpr std::int16_t kPanelRight = 507;
inline constexpr std::int16_t kPanelTop = 100;
// A point in text strip i of the standard panel, on the background of a trailing space.
Point PanelStripProbe(int strip);
inline constexpr Pixel kSelectedBackground = 0x0555;
Pixel DimBackground();

struct SessionResult {
  int exit_code = 0;
  std::string out;
  std::string err;
};

class IssueSession {
 public:
  explicit IssueSession(const DataFileWriter& data_file = SectionsDataFile({}));
  explicit IssueSession(std::span<const std::uint8_t> data_file);

  HeadlessMachine& Machine() { return fixture_.Machine(); }
  ReaderFixture& Fixture() { return fixture_; }
  // Times are virtual milliseconds since the machine started; the title screen closes at 50 ms.
  void Key(std::uint64_t at_ms, std::uint16_t key) { Machine().ScriptKey(at_ms, key); }
  void Move(std::uint64_t at_ms, int x, int y) { Machine().ScriptMouseMove(at_ms, x, y); }
  void Click(std::uint64_t at_ms, int button) { Machine().ScriptClick(at_ms, button, 30); }
  void Look(std::uint64_t at_ms, std::function<void()> look) {
    Machine().ScriptLook(at_ms, std::move(look));
  }
  Pixel At(Point p) { return Machine().PixelAt(p.x, p.y); }
  // Runs the whole program ("/NoMusic") until it ends.
  SessionResult Run();

 private:
  ReaderFixture fixture_;
};

}  // namespace zemrak::test_support
