/*
 * Shows a section's entries as a scrolling panel and opens the one chosen. Init reads the whole
 * section and sizes the panel, Draw paints it strip by strip, and HandleEvent moves the selection
 * or opens an entry through RunNested, which may run another SectionView on top. Entries are
 * numbered from 1, and Top is the number of entries scrolled off above, so entry e stands in strip
 * e - Top. Next and Previous keep Selected inside the visible strips by moving Top with it.
 */
#include "navigation/section_view.h"

#include <algorithm>

#include "display/image_primitives.h"
#include "display/keyboard.h"
#include "display/screen_primitives.h"
#include "display/text.h"
#include "framework/application.h"
#include "navigation/opened_views.h"
#include "runtime/dos_file.h"
#include "runtime/program_exit.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "storage/picture_buffer.h"

namespace zemrak {

void SectionView::Init(const Rect& bounds, const std::string& file_name, std::uint16_t section) {
  Bounds = bounds;
  Number = section;
  DosFile file;
  file.Open(file_name);
  file.Seek(SectionOffset(section));
  std::array<std::uint8_t, SectionBlock::kItemsOffset> head_bytes{};
  file.Read(head_bytes);
  const SectionBlock::Head head = SectionBlock::ParseHead(head_bytes);
  HeaderText = head.HeaderText;
  Count = head.ItemCount;
  // Checked before anything is reserved or read for the count the file claims.
  if (Count > kMaxSectionEntries) FailDamagedDataFile();
  Entries.clear();
  Entries.reserve(Count);
  std::size_t longest = 0;
  for (std::uint16_t i = 0; i < Count; ++i) {
    std::array<std::uint8_t, SectionItem::kBytes> record{};
    file.Read(record);
    auto item = std::make_unique<SectionItem>(SectionItem::Parse(record));
    longest = std::max(longest, item->Title.size());
    Entries.push_back(std::move(item));
  }
  // A title longer than 78 characters would make the panel wider than the screen; it is cut.
  Width = static_cast<std::uint16_t>(
      std::clamp<std::size_t>(longest, kSectionMinWidth, kSectionMaxWidth));
  for (auto& item : Entries) {
    // Pads and cuts in one step, so that all titles have the same length: at Width 40, a
    // 12-character title gets 40 blanks and is cut back to 40 characters.
    item->Title = (item->Title + Spaces(static_cast<std::uint8_t>(Width))).substr(0, Width);
  }
  file.Close();
  // Only the horizontal edges come from the longest title; the vertical ones stay as the caller
  // gave them.
  const Rect panel = SectionPanelBounds(longest);
  Bounds.ax = panel.ax;
  Bounds.bx = panel.bx;
  Top = 0;
  Selected = 1;
  Background = TheSharedPictures().BackgroundPos;
  // The index of the bottom strip, not a count of entries. A height of 20 strips gives 18: Draw
  // paints strips 0 to 18, and entries stand in strips 1 to 17.
  Rows = static_cast<std::uint16_t>((Bounds.by - Bounds.ay) / kStripHeight - 2);
}

// A number outside the list counts as a heading, so callers need not check it before asking.
std::uint8_t SectionView::KindOf(std::uint16_t entry) const {
  return entry >= 1 && entry <= Count ? Entries[entry - 1]->Kind
                                      : static_cast<std::uint8_t>(SectionItemKind::Heading);
}

void SectionView::Draw() {
  const int w = Bounds.bx - Bounds.ax;
  if (w <= 0) return;
  // One strip is reused for every row and put on the screen only when finished.
  ImageBlock strip(static_cast<std::uint16_t>(w), kStripHeight);
  const auto width = static_cast<std::uint16_t>(w);
  for (int i = 0; i <= Rows; ++i) {
    const auto y = static_cast<std::int16_t>(Bounds.ay + kStripHeight * i);
    // Starts from the stored background picture, not from the screen, so repeated drawing does not
    // darken the panel further.
    ExtractRegion(Background,
                  Rect{Bounds.ax, y, Bounds.bx, static_cast<std::int16_t>(y + kStripHeight)},
                  strip);
    DarkenImage(0, 0, width, kStripHeight, strip);
    FillImageRect(0, 0, kPanelLightEdge, 1, kStripHeight, strip);
    FillImageRect(static_cast<std::int16_t>(w - 1), 0, kPanelDarkEdge, 1, kStripHeight, strip);
    if (i == 0) FillImageRect(0, 0, kPanelLightEdge, width, 1, strip);
    // The top and bottom strips carry only the frame; strips past the last entry stay without
    // text.
    if (i == Rows) {
      FillImageRect(0, 15, kPanelDarkEdge, width, 1, strip);
    } else if (i >= 1 && Top + i <= Count) {
      const auto e = static_cast<std::uint16_t>(Top + i);
      const std::string& title = Entries[e - 1]->Title;
      // Tested before the heading case, so a selected heading is drawn as selected.
      if (e == Selected) {
        DrawText(8, 1, TextSelected, title, strip);
      } else if (IsSectionHeading(KindOf(e))) {
        DrawTextUnderlined(8, 1, TextHeading, title, strip);
      } else {
        DrawText(8, 1, TextEntry, title, strip);
      }
    }
    PutImage(Bounds.ax, y, strip);
  }
}

bool SectionView::InStrip(std::uint16_t entry, Point where) const {
  // With Top 3, entry 5 starts two strip heights below the panel's top.
  const int top = Bounds.ay + kStripHeight * (entry - Top);
  return Bounds.ax <= where.x && where.x <= Bounds.bx && top <= where.y &&
         where.y <= top + kStripHeight - 1;
}

void SectionView::Next() {
  if (Selected > Count) return;
  const std::uint16_t old_selected = Selected, old_top = Top;
  do {
    ++Selected;
    // The last strip with text is Rows - 1. With Rows 18 and Top 0, stepping from entry 17 to 18
    // makes Top 1, which puts entry 18 in strip 17.
    if (Selected - Top == Rows) ++Top;
  } while (Selected <= Count && IsSectionHeading(KindOf(Selected)));
  // Only headings were left below, or nothing at all: the selection and any scrolling done on the
  // way are taken back.
  if (Selected > Count) {
    Selected = old_selected;
    Top = old_top;
  }
}

void SectionView::Previous() {
  if (Selected < 1) return;
  for (;;) {
    // The top of the list is reached. The first entry that is not a heading is selected, while Top
    // stays 0 so that the headings above it remain in view; a list of headings alone keeps entry
    // 1.
    if (Top == 0 && Selected == 1) {
      Selected = 1;
      for (std::uint16_t e = 1; e <= Count; ++e) {
        if (!IsSectionHeading(KindOf(e))) {
          Selected = e;
          break;
        }
      }
      return;
    }
    --Selected;
    // Entry Top is the one just above the first text strip, so reaching it scrolls by one. Top
    // therefore stays below Selected and is 0 once Selected is 1, which ends the loop.
    if (Selected == Top) --Top;
    if (!IsSectionHeading(KindOf(Selected))) return;
  }
}

void SectionView::RunNested(const SectionItem& item) {
  switch (static_cast<SectionItemKind>(item.Kind)) {
    case SectionItemKind::Article:
      RunArticleView(item.Target, Number);
      break;
    case SectionItemKind::Section: {
      auto nested = std::make_unique<SectionView>();
      nested->Init(kSectionBounds, kDataFileName, item.Target);
      // A nested panel may be wider than this one; the screen under it comes back when it
      // closes, where the old reader's list left its outer columns standing.
      const auto bottom =
          static_cast<std::int16_t>(nested->Bounds.ay + kStripHeight * (nested->Rows + 1));
      // Init must come first, as it settles the bounds; the saved height is the Rows + 1 strips
      // that Draw paints.
      const std::int32_t saved =
          SaveScreenRegion(Rect{nested->Bounds.ax, nested->Bounds.ay, nested->Bounds.bx, bottom});
      nested->Execute();
      nested.reset();
      // The picture is put back before the Arena is cut, since the cut gives up its space. Dismiss
      // is not used here: it would paint the background over this list too.
      DrawPicture(saved);
      CutArenaBack(saved);
      break;
    }
    case SectionItemKind::List:
      RunChartView(item.Target);
      break;
    default:
      break;
  }
}

void SectionView::OpenByMouse(Event& event, std::uint16_t entry) {
  const SectionItem& item = *Entries[entry - 1];
  if (!SectionItemOpens(item.Kind)) return;
  if (item.Kind == static_cast<std::uint8_t>(SectionItemKind::Article)) ClearKind(event, EvMouse);
  RunNested(item);
  // Cleared after the nested view closes, so the click that opened it is not acted on again.
  ClearEvent(event);
  Draw();
}

void SectionView::OpenByKey(Event& event, std::uint16_t entry) {
  const SectionItem& item = *Entries[entry - 1];
  if (!SectionItemOpens(item.Kind)) return;
  // Cleared before the nested view runs, unlike in OpenByMouse.
  ClearEvent(event);
  if (item.Kind == static_cast<std::uint8_t>(SectionItemKind::Article)) ClearKind(event, EvMouse);
  RunNested(item);
  if (item.Kind == static_cast<std::uint8_t>(SectionItemKind::Section)) ClearKind(event, EvMouse);
  Draw();
}

void SectionView::HandleEvent(Event& event) {
  static constexpr KeyCommand kKeys[] = {
      {kKeyDown, CmNext}, {kKeyUp, CmPrevious}, {kKeyEsc, CmCancel}, {kKeyEnter, CmOpen}};
  CommandFromKey(event, kKeys);
  if (HasKind(event, EvMouse)) {
    // Copied because the event may be cleared inside the loop while later strips are still tested.
    const Point where = event.Where;
    // Strip Rows is the frame, so the last entry shown is Top + Rows - 1, or Count in a shorter
    // list.
    const int last = std::min<int>(Top + Rows - 1, Count);
    for (int e = Top + 1; e <= last; ++e) {
      const auto entry = static_cast<std::uint16_t>(e);
      const std::uint8_t kind = KindOf(entry);
      if (!InStrip(entry, where) || !SectionItemOpens(kind)) continue;
      if (Selected != entry) {
        Selected = entry;
        ClearEvent(event);
        Draw();
      }
      if (event.Released == kLeftButton) OpenByMouse(event, entry);
    }
    // A pointer below or above the panel moves the selection one entry per mouse event, through
    // the switch below.
    if (where.y > Bounds.by) AddCommand(event, CmNext);
    if (where.y < Bounds.ay) AddCommand(event, CmPrevious);
    if (event.Released == kRightButton) AddCommand(event, CmClose);
  }
  if (!HasKind(event, EvCommand)) return;
  switch (event.Command) {
    case CmNext:
      Next();
      Draw();
      ClearEvent(event);
      break;
    case CmPrevious:
      Previous();
      Draw();
      ClearEvent(event);
      break;
    case CmCancel:
      // CmClose has no case here and is not cleared, so it stays in the event when this call
      // returns.
      AddCommand(event, CmClose);
      break;
    case CmOpen:
      // An empty list has Selected 1 and Count 0, and OpenByKey would index past its entries.
      if (Selected <= Count) OpenByKey(event, Selected);
      break;
    default:
      break;
  }
}

void SectionView::Done() {
  Entries.clear();
  View::Done();
}

// For the outermost list, which the cover opens; a nested one is undone from the region RunNested
// saved.
void SectionView::Dismiss() { DrawPicture(Background); }

}  // namespace zemrak
