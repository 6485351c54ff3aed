/*
 * Shows a list from the data file as an animated bar chart: two mirrored picture strips slide in
 * from the sides, then a box per entry gets its label, number and growing bar. Init puts the strip
 * picture, the list data and the saved screen into the Arena in that order and parses the entries.
 * Draw plays the whole animation, HandleEvent then blinks two vertical lines on ticks and turns
 * Esc or a right click into a close, and Done restores the screen. Init must come first, because
 * the drawing relies on its Arena positions and on MaxValue.
 */
#include "articles/chart_view.h"

#include <algorithm>
#include <cstdio>

#include "articles/arena_bytes.h"
#include "display/cursor.h"
#include "display/image_primitives.h"
#include "display/keyboard.h"
#include "display/screen_primitives.h"
#include "display/text.h"
#include "framework/application.h"
#include "machine/machine.h"
#include "runtime/program_exit.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "storage/picture_buffer.h"

namespace zemrak {

// Init sets it, DrawStrips reads it, and Done uses it as the point from which the Arena is given
// back.
std::int32_t ChartPicturePos = 0;

namespace {

constexpr ColourPair kPlainText = MakeColourPair(0xFFFF, 0);
constexpr ColourPair kTitleShadow = MakeColourPair(0x0000, 0);
constexpr std::int16_t kTitleBarY = 15;
constexpr Pixel kBarColour = 0x2954;
// Together with the factor 6 in ChartBarLength this makes the longest bar 60 * 6 = 360 pixels,
// which ends just short of the number at kNumberX. Change the three together.
constexpr int kBarSteps = 60;
constexpr std::int16_t kNumberX = 362;
constexpr std::int16_t kNumberY = 19;
constexpr std::int16_t kBarY = 20;
constexpr std::uint16_t kBarHeight = 10;

// The strips: the list background's columns 2 to 81, rows 0 to 360, at screen y 95.
constexpr int kStripSteps = 20;
constexpr int kStripRows = 361;
constexpr std::int16_t kStripTop = 95;
constexpr std::int16_t kStripPictureEnd = 82;
constexpr std::int16_t kRightStripBase = 540;
constexpr std::int16_t kRightStripEnd = 622;
constexpr int kStripBandPixels = 16000;  // a 32,008-byte band buffer

// The blinking lines: columns 78 and 544, 336 rows from y 109, in copies 4 pixels wide; the
// copies stop at the screen's bottom.
constexpr std::int16_t kBlinkTop = 109;
constexpr std::uint16_t kBlinkCopyHeight = 480 - kBlinkTop;
constexpr std::uint16_t kBlinkLineHeight = 336;
constexpr Pixel kBlinkGrey = 0x5294;
constexpr Pixel kBlinkLightGrey = 0x6F7B;
constexpr std::uint16_t kTicksPerBlinkPhase = 8;

}  // namespace

// Multiplies before dividing so that small steps keep their precision: value 25 of a maximum 100
// gives 1 pixel at step 1 and 90 at step 60. The product of step 60 and the largest 16-bit value
// still fits in 32 bits. Negative values give no bar.
std::int32_t ChartBarLength(int step, std::int16_t value, std::int16_t max_value) {
  if (max_value <= 0) return 0;
  return std::max<std::int32_t>(std::int32_t{step} * value * 6 / max_value, 0);
}

// Pads the value to four places, so 42 with unit "km" gives "@X07  42 km". The buffer also holds
// the longest case, "-32768" with its terminator.
std::string ChartNumberText(std::int16_t value, const std::string& unit) {
  char number[8];
  std::snprintf(number, sizeof number, "%4d", int{value});
  return std::string("@X07") + number + " " + unit;
}

// The background argument is ignored; the page is always drawn on the shared dim background.
void ChartView::Init(const Rect& bounds, std::int32_t, std::uint16_t list) {
  Bounds = bounds;
  const SharedPictures& shared = TheSharedPictures();
  ChartPicturePos = LoadPicture(TheDataFileHeader().ListBackground);
  open_ = true;
  XmsStream& arena = Arena();
  DataPos = arena.GetSize();
  arena.Seek(DataPos);
  arena.LoadCompressed(kDataFileName, ListOffset(list));
  const std::int64_t loaded = std::max<std::int64_t>(arena.GetSize() - DataPos, 0);
  // Bytes the decompression did not deliver read as 0.
  const auto read = [&](std::int64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count, 0);
    // With 100 bytes loaded, a read of 30 at offset 90 copies 10 and leaves 20 zeros. An offset
    // past the end copies none, so an empty resource becomes a chart with no title and no entries.
    const auto available =
        static_cast<std::size_t>(std::clamp<std::int64_t>(loaded - offset, 0, count));
    const std::vector<std::uint8_t> got = ReadArenaBytes(DataPos + offset, available);
    std::copy(got.begin(), got.end(), bytes.begin());
    return bytes;
  };
  const std::vector<std::uint8_t> head = read(0, ListResource::kEntriesOffset);
  // The first byte is the title's length; the cap keeps a larger one from running past the title
  // field.
  const std::size_t title_length = std::min<std::size_t>(head[0], ListResource::kTitleField - 1);
  Title.assign(reinterpret_cast<const char*>(head.data()) + 1, title_length);
  const auto count = static_cast<std::uint16_t>(head[80] | head[81] << 8);
  // Checked before the entries are read, so the count also fits the signed EntryCount.
  if (count > ListResource::kMaxEntries) FailDamagedDataFile();
  EntryCount = static_cast<std::int16_t>(count);
  const std::vector<std::uint8_t> entries =
      read(ListResource::kEntriesOffset, ChartEntry::kBytes * count);
  Entries.clear();
  for (std::size_t i = 0; i < count; ++i) {
    Entries.push_back(ChartEntry::Parse(
        std::span(entries).subspan(ChartEntry::kBytes * i).first<ChartEntry::kBytes>()));
  }
  // Starting from 0 means a list without positive values leaves MaxValue at 0, which DrawEntries
  // takes as "no bars".
  MaxValue = 0;
  for (const ChartEntry& entry : Entries) MaxValue = std::max(MaxValue, entry.Value);

  // Must precede the first drawing, or Done would put back the chart instead of what it covered.
  SavedPos = SaveScreenRegion(bounds);
  DrawPicture(shared.DimBackgroundPos);
  DrawPictureTransparent(shared.ArticleBackdropPos, Point{0, 0});
  const auto width = static_cast<std::uint16_t>(std::max(bounds.bx - bounds.ax, 0));
  ImageBlock bar(std::size_t{width} * 16);
  const auto bar_y = static_cast<std::int16_t>(bounds.ay + kTitleBarY);
  GetImage(bounds.ax, bar_y, width, 16, bar);
  const std::string title = CenterText(Title);
  DrawText(2, 1, kTitleShadow, title, bar);
  DrawText(0, 0, kPlainText, title, bar);
  PutImage(bounds.ax, bar_y, bar);
  BlinkCounter = 0;
}

// Draw runs to its end before any event is handled: an Esc or a right click waits for the loop.
// Only the window being closed cuts it short.
bool ChartView::EndingWhileDrawing() { return TheMachine().QuitRequested(); }

// Each step uncovers two more columns: the left strip's inner edge moves from x 42 to 80, the
// right one's from 580 to 542.
void ChartView::DrawStrips() {
  const std::int32_t dim = TheSharedPictures().DimBackgroundPos;
  ImageBlock strip(kStripBandPixels), mirrored(kStripBandPixels), behind(kStripBandPixels);
  for (int s = kStripSteps; s >= 1; --s) {
    // A band must fit the buffers. At step 20 the strip is 42 wide and all 361 rows go at once; at
    // step 1 it is 80 wide, so it takes bands of 200 and 161 rows.
    const int rows = std::min(kStripBandPixels / (82 - 2 * s), kStripRows);
    for (int y = 0; y < kStripRows;) {
      const int y2 = std::min(y + rows, kStripRows);
      const auto top = static_cast<std::int16_t>(y), bottom = static_cast<std::int16_t>(y2);
      const auto screen_top = static_cast<std::int16_t>(y + kStripTop);
      const auto screen_bottom = static_cast<std::int16_t>(y2 + kStripTop);
      const Rect source{static_cast<std::int16_t>(2 * s), top, kStripPictureEnd, bottom};
      ExtractRegion(ChartPicturePos, source, strip);
      // Taken afresh from the stored background, not from the screen, so that the previous step's
      // strip does not show through.
      ExtractRegion(
          dim,
          Rect{0, screen_top, static_cast<std::int16_t>(kStripPictureEnd - 2 * s), screen_bottom},
          behind);
      OverlayImage(strip, behind);
      PutImage(0, screen_top, behind);
      const auto right_x = static_cast<std::int16_t>(kRightStripBase + 2 * s);
      MirrorImage(strip, mirrored);
      ExtractRegion(dim, Rect{right_x, screen_top, kRightStripEnd, screen_bottom}, behind);
      OverlayImage(mirrored, behind);
      PutImage(right_x, screen_top, behind);
      y = y2;
    }
    TheMachine().Delay(kStripStepMs);
    if (EndingWhileDrawing()) return;
  }
}

void ChartView::DrawEntries() {
  const std::int32_t dim = TheSharedPictures().DimBackgroundPos;
  ImageBlock box(std::size_t{kChartBoxWidth} * kChartBoxHeight);
  // The screen has room for five boxes; the entries after them are not shown.
  const int shown = std::min<int>(EntryCount, kChartBoxesShown);
  for (int i = 1; i <= shown; ++i) {
    const ChartEntry& entry = Entries[i - 1];
    const std::int16_t y = ChartBoxY(i);
    ExtractRegion(dim,
                  Rect{kChartBoxX, y, static_cast<std::int16_t>(kChartBoxX + kChartBoxWidth),
                       static_cast<std::int16_t>(y + kChartBoxHeight)},
                  box);
    DrawText(0, 0, kPlainText, entry.Label, box);
    PutImage(kChartBoxX, y, box);
    // Drawn into the box only; it reaches the screen with the first bar step, or through the
    // separate PutImage below when there are no bars.
    DrawText(kNumberX, kNumberY, kPlainText, ChartNumberText(entry.Value, entry.Unit), box);
    // Without a largest value above 0 there are no bars to grow.
    if (MaxValue <= 0) {
      PutImage(kChartBoxX, y, box);
      continue;
    }
    for (int k = 1; k <= kBarSteps; ++k) {
      const std::int32_t length = ChartBarLength(k, entry.Value, MaxValue);
      // The box is not cleared between steps: the length never shrinks as k grows, so each fill
      // covers the one before.
      FillImageRect(0, kBarY, kBarColour, static_cast<std::uint16_t>(std::min(length, 440)),
                    kBarHeight, box);
      PutImage(kChartBoxX, y, box);
      TheMachine().Delay(kBarStepMs);
      if (EndingWhileDrawing()) return;
    }
  }
}

void ChartView::Draw() {
  if (EndingWhileDrawing()) return;
  DrawStrips();
  // DrawStrips returns nothing when cut short, so the question is asked again here.
  if (EndingWhileDrawing()) return;
  DrawEntries();
}

void ChartView::HandleEvent(Event& event) {
  if (HasKind(event, EvKey) && event.KeyCode == kKeyEsc) AddCommand(event, CmClose);
  if (HasKind(event, EvMouse) && event.Released == kRightButton) AddCommand(event, CmClose);
  if (HasKind(event, EvTick)) {
    ImageBlock left(4 * kBlinkCopyHeight), right(4 * kBlinkCopyHeight);
    GetImage(76, kBlinkTop, 4, kBlinkCopyHeight, left);
    GetImage(543, kBlinkTop, 4, kBlinkCopyHeight, right);
    // Counts 0 to 7 paint grey and 8 to 15 light grey. At 16 nothing is painted, so light grey
    // stays one tick more, and the counter goes on from 1; later rounds therefore last 16 ticks, 7
    // grey and 9 light grey.
    const std::uint16_t phase = BlinkCounter / kTicksPerBlinkPhase;
    if (phase <= 1) {
      const Pixel colour = phase == 0 ? kBlinkGrey : kBlinkLightGrey;
      FillImageRect(2, 0, colour, 1, kBlinkLineHeight, left);
      FillImageRect(1, 0, colour, 1, kBlinkLineHeight, right);
    } else {
      BlinkCounter = 0;
    }
    ++BlinkCounter;
    PutImage(76, kBlinkTop, left);
    PutImage(543, kBlinkTop, right);
    ClearKind(event, EvTick);
  }
}

// A second call does nothing. The saved screen lies above ChartPicturePos in the Arena, so it must
// be drawn before the cut, which also frees the list data and the strip picture.
void ChartView::Done() {
  if (!open_) return;
  open_ = false;
  DrawPicture(SavedPos);
  Entries.clear();
  CutArenaBack(ChartPicturePos);
}

}  // namespace zemrak
