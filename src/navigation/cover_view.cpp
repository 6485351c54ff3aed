/*
 * Keeps the menu's highlight in step with the selected entry and opens that entry's section.
 * PopulateCover, called after Init, loads the pictures and fills Items; HandleEvent turns the
 * pointer and the keys into a new Selected or a command, and Draw moves the highlight. SavedPatch
 * is the Arena position of the screen under the current highlight, or -1 before the first Draw.
 */
#include "navigation/cover_view.h"

#include <cmath>

#include "animation/info_panel.h"
#include "display/keyboard.h"
#include "navigation/section_view.h"
#include "runtime/program_exit.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "storage/picture_buffer.h"

namespace zemrak {

std::int16_t CoverSkew() {
  const double r = 0.0872664626;  // 5 degrees
  // tan 5 degrees is about 0.08749; times -128 that is -11.2, rounded to -11.
  return static_cast<std::int16_t>(std::lround(std::sin(r) * -128.0 / std::cos(r)));
}

void PopulateCover(CoverView& cover) {
  const std::int16_t skew = CoverSkew();
  for (int k = 0; k < kCoverEntries; ++k) {
    const std::int32_t picture = LoadPicture(TheDataFileHeader().CoverPicture(k));
    cover.AddItem(kCoverEntryPositions[k], skew, picture);
  }
}

bool HitTest(const CoverItem& item, std::int16_t skew, Point p) {
  if (p.x > item.x2 || p.x < item.x1) return false;
  // The shift follows the screen's x, not the distance from x1, and the division truncates toward
  // zero. With skew -11 and x = 300: -3300 / 128 gives -25, so an item with y1 = 200 and y2 = 260
  // is hit from y = 215 to 235.
  const auto product = static_cast<std::int16_t>(p.x * skew);
  const auto d = static_cast<std::int16_t>(product / 128);
  const auto top = static_cast<std::int16_t>(item.y1 + 40 + d);
  const auto bottom = static_cast<std::int16_t>(item.y2 + d);
  return top <= p.y && p.y <= bottom;
}

void CoverView::Init(const Rect& bounds) {
  Bounds = bounds;
  Selected = 0;
  LastIndex = -1;
  SavedPatch = -1;
}

void CoverView::AddItem(Point at, std::int16_t skew, std::int32_t picture) {
  // Checked before the index moves, so LastIndex stays within 0 to 100.
  if (LastIndex + 1 >= static_cast<int>(Items.size())) FailDamagedDataFile();
  ++LastIndex;
  auto item = std::make_unique<CoverItem>();
  std::array<std::uint8_t, 8> bounds{};
  Arena().Seek(picture);
  Arena().Read(bounds);
  // The picture starts with four little-endian 16-bit words, left, top, right and bottom. Words
  // 10, 20, 110, 60 placed at (150, 50) give x2 = 250 and y2 = 90.
  const auto word = [&](int i) {
    return static_cast<std::int16_t>(bounds[2 * i] | bounds[2 * i + 1] << 8);
  };
  item->x1 = at.x;
  item->y1 = at.y;
  item->x2 = static_cast<std::int16_t>(at.x + (word(2) - word(0)));
  item->y2 = static_cast<std::int16_t>(at.y + (word(3) - word(1)));
  item->skew = skew;
  item->picture = picture;
  Items[static_cast<std::size_t>(LastIndex)] = std::move(item);
}

void CoverView::Draw() {
  if (Selected < 0 || Selected > LastIndex) return;
  // The old patch goes back before the new region is saved, or overlapping highlights would end up
  // in the new patch. Cutting the Arena back in between reuses the patch's space.
  if (SavedPatch != -1) DrawPicture(SavedPatch);
  const CoverItem& item = *Items[static_cast<std::size_t>(Selected)];
  if (SavedPatch != -1) CutArenaBack(SavedPatch);
  SavedPatch = SaveScreenRegion(Rect{item.x1, item.y1, item.x2, item.y2});
  DrawPictureTransparent(item.picture, Point{item.x1, item.y1});
}

void CoverView::OpenSection() {
  auto section = std::make_unique<SectionView>();
  section->Init(kSectionBounds, kDataFileName, CoverTarget(static_cast<std::uint16_t>(Selected)));
  section->Execute();
  // Repaints the background, highlight included, so the caller has to Draw afterwards.
  section->Dismiss();
  section.reset();
}

void CoverView::HandleEvent(Event& event) {
  if (HasKind(event, EvMouse)) {
    // Every strip is tested: with overlapping strips the highest index hit wins.
    for (std::int16_t i = 0; i <= LastIndex; ++i) {
      const CoverItem& item = *Items[static_cast<std::size_t>(i)];
      if (!HitTest(item, item.skew, event.Where)) continue;
      if (i != Selected) {
        Selected = i;
        Draw();
        ClearKind(event, EvMouse);
      }
      // The command is handled by the switch below in this same call, so one release both selects
      // and opens.
      if (event.Released == kLeftButton) AddCommand(event, CmOpen);
    }
  }
  static constexpr KeyCommand kKeys[] = {{kKeyDown, CmNext},
                                         {kKeyUp, CmPrevious},
                                         {kKeyEnter, CmOpen},
                                         {kKeyEsc, CmClose},
                                         {kKeyF1, CmInfo}};
  CommandFromKey(event, kKeys);
  if (!HasKind(event, EvCommand)) return;
  switch (event.Command) {
    case CmNext:
      // Wraps round: with LastIndex 3, Next goes from 3 to 0 and Previous from 0 to 3.
      Selected = Selected + 1 > LastIndex ? 0 : static_cast<std::int16_t>(Selected + 1);
      Draw();
      ClearEvent(event);
      break;
    case CmPrevious:
      Selected = Selected - 1 < 0 ? LastIndex : static_cast<std::int16_t>(Selected - 1);
      Draw();
      ClearEvent(event);
      break;
    case CmOpen:
      // OpenSection casts Selected to unsigned, so a negative one must stop here.
      if (Selected < 0 || Selected >= kCoverEntries) break;
      OpenSection();
      Draw();
      ClearEvent(event);
      break;
    case CmInfo:
      RunInfoPanel();
      Draw();
      break;
    default:
      break;
  }
}

}  // namespace zemrak
