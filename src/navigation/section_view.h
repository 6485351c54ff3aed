// SectionView: the contents list of one section, a centred panel of titles over the darkened
// cover background with a bevelled edge. Headings are shown but cannot be chosen; the other
// entries open an article, a nested section or a chart. The list scrolls with the keys and while
// the pointer rests above or below the panel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/pixel.h"
#include "format/arena_model.h"
#include "format/section_block.h"
#include "framework/view.h"

namespace zemrak {

// The bounds every creator passes; the panel's A.X and B.X are replaced to centre it.
// (The panel's geometry is shared with the Arena's model, format/arena_model.h.)
inline constexpr Rect kSectionBounds = kSectionListBounds;
inline constexpr std::uint16_t kSectionMinWidth = kSectionListMinWidth;
inline constexpr std::uint16_t kSectionMaxWidth = kSectionListMaxWidth;
inline constexpr std::int16_t kStripHeight = kSectionStripHeight;
inline constexpr Pixel kPanelLightEdge = 0x4A52;
inline constexpr Pixel kPanelDarkEdge = 0x294A;

class SectionView : public View {
 public:
  // Reads section block SectionOffset(section) of the named data file: every title padded to the
  // panel's width (the longest title, at least 45 and at most 78 characters), the panel centred.
  // More entries than 400 mean a damaged data file.
  void Init(const Rect& bounds, const std::string& file_name, std::uint16_t section);
  // The whole panel, strip by strip.
  void Draw() override;
  void HandleEvent(Event& event) override;
  // Releases the entries.
  void Done() override;
  // After the modal run, for the cover: the whole background picture over the panel.
  void Dismiss();

  std::uint16_t Count = 0;
  std::uint16_t Top = 0;
  std::uint16_t Selected = 1;
  std::uint16_t Rows = 0;
  std::uint16_t Width = 0;
  std::uint16_t Number = 0;  // the section's number in its table
  // Entry n at index n - 1.
  std::vector<std::unique_ptr<SectionItem>> Entries;
  std::array<std::uint8_t, SectionBlock::kHeaderTextBytes> HeaderText{};

 private:
  std::uint8_t KindOf(std::uint16_t entry) const;
  bool InStrip(std::uint16_t entry, Point where) const;
  void Next();
  void Previous();
  void OpenByMouse(Event& event, std::uint16_t entry);
  void OpenByKey(Event& event, std::uint16_t entry);
  void RunNested(const SectionItem& item);
};

}  // namespace zemrak
