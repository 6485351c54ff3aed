// CoverView: the main menu. Four places on the cover background are its entries; the
// selected one shows its highlight picture, each reacts to the pointer in a strip slanting upward
// at 5 degrees, and opening one runs that section's contents list over the cover.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "format/cover_entries.h"
#include "format/rect.h"
#include "framework/view.h"

namespace zemrak {

struct CoverItem {
  std::int16_t x1 = 0, y1 = 0;  // the highlight picture's top-left corner on the screen
  std::int16_t x2 = 0, y2 = 0;  // x1 plus its width, y1 plus its height
  std::int16_t skew = 0;        // 1/128 pixel of vertical shift per pixel of x
  std::int32_t picture = 0;     // Arena position of the highlight picture
};

inline constexpr std::size_t kCoverItemSlots = 101;
inline constexpr std::int16_t kCoverEntries = DataFileHeader::kCoverEntries;
inline constexpr Rect kCoverBounds{150, 50, 450, 350};

class CoverView : public View {
 public:
  void Init(const Rect& bounds);
  // Appends an entry whose highlight picture (at `picture` in the Arena) stands at `at`. More
  // entries than the view has room for mean a damaged data file.
  void AddItem(Point at, std::int16_t skew, std::int32_t picture);
  // Moves the highlight to the selected entry: the screen under the old one comes back, the
  // region under the new one is saved at the Arena's end, the picture is drawn over it.
  void Draw() override;
  // The pointer selects (and with a left release opens) the entry under it; Up and Down cycle,
  // Enter opens, F1 the information panel, Esc ends the program.
  void HandleEvent(Event& event) override;

  std::int16_t Selected = 0;
  std::array<std::unique_ptr<CoverItem>, kCoverItemSlots> Items;
  std::int16_t LastIndex = -1;
  std::int32_t SavedPatch = -1;

 private:
  void OpenSection();
};

// The slope of the entries' strips: round(-128 tan 5 degrees), -11.
std::int16_t CoverSkew();
// Loads the four highlight pictures named by the data file header and adds the entries.
void PopulateCover(CoverView& cover);
// Whether P lies in the item's strip, in the 16-bit arithmetic the strips were made with: between
// x1 and x2, and between y1 + 40 + d and y2 + d where d = (P.x * skew) div 128.
bool HitTest(const CoverItem& item, std::int16_t skew, Point p);

}  // namespace zemrak
