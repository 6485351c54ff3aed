/*
 * Builds small data files and plays scripted sessions of the whole program on them. Sections and a
 * cover are added to the shared pictures, the constructor writes the file and queues the key that
 * leaves the title screen, and Run starts the program. Run returns only when the program has
 * ended, so input and looks are queued before it, including whatever makes the program end.
 */
#include "support/issue_session.h"

#include <gtest/gtest.h>

#include "display/image_primitives.h"
#include "navigation/cover_view.h"
#include "shell/entry.h"

namespace zemrak::test_support {

SectionItem Entry(std::uint8_t kind, const std::string& title, std::uint16_t target) {
  SectionItem item;
  item.Kind = kind;
  item.Title = title;
  item.Target = target;
  return item;
}

// Titles count from 1: a count of 3 gives Entry 1 to Entry 3, and 0 gives an empty list. The items
// share the default target, 1.
std::vector<SectionItem> Entries(std::size_t count, std::uint8_t kind) {
  std::vector<SectionItem> items;
  for (std::size_t i = 1; i <= count; ++i)
    items.push_back(Entry(kind, "Entry " + std::to_string(i)));
  return items;
}

void AddSectionsAndCover(DataFileWriter& writer,
                         const std::vector<std::vector<SectionItem>>& sections,
                         std::array<std::uint16_t, 4> cover_targets) {
  for (const auto& items : sections) {
    SectionBlock block;
    block.Items = items;
    std::vector<std::uint8_t> bytes;
    block.AppendTo(bytes);
    writer.AddSection(bytes);
  }
  SectionBlock cover;
  for (std::uint16_t target : cover_targets) cover.Items.push_back(Entry(2, "Cover", target));
  std::vector<std::uint8_t> bytes;
  cover.AppendTo(bytes);
  writer.AddFor(&DataFileHeader::CoverBlockOffset, bytes);
}

DataFileWriter SectionsDataFile(const std::vector<std::vector<SectionItem>>& sections,
                                std::array<std::uint16_t, 4> cover_targets) {
  DataFileWriter writer = SharedPicturesDataFile();
  AddSectionsAndCover(writer, sections, cover_targets);
  return writer;
}

// k must be an index into kCoverEntryPositions; the probe lies 5 pixels right of and 10 below that
// position.
Point CoverEntryProbe(int k) {
  const Point at = kCoverEntryPositions[static_cast<std::size_t>(k)];
  return {static_cast<std::int16_t>(at.x + 5), static_cast<std::int16_t>(at.y + 10)};
}

// Strips are 16 pixels high: strip 0 gives (487, 105) and strip 2 gives (487, 137).
Point PanelStripProbe(int strip) {
  return {static_cast<std::int16_t>(kPanelLeft + 8 + 8 * 43 + 3),
          static_cast<std::int16_t>(kPanelTop + 16 * strip + 5)};
}

Pixel DimBackground() { return DarkenPixel(PixelOf(kBackgroundColour)); }

IssueSession::IssueSession(const DataFileWriter& data_file) {
  fixture_.WriteDataFile(data_file);
  Key(50, 0x3920);  // past the title screen
}

// Takes the file as finished bytes, so a test can supply one that no DataFileWriter produced.
IssueSession::IssueSession(std::span<const std::uint8_t> data_file) {
  fixture_.Dir().Write(kDataFileName, data_file);
  Key(50, 0x3920);
}

SessionResult IssueSession::Run() {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  SessionResult result;
  // Both captures are already running here and are collected right after, so out and err hold what
  // this run printed.
  result.exit_code = RunProgram({"/NoMusic"});
  result.out = ::testing::internal::GetCapturedStdout();
  result.err = ::testing::internal::GetCapturedStderr();
  return result;
}

}  // namespace zemrak::test_support
