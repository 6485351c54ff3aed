#include "articles/article_page.h"

#include <algorithm>

#include "articles/arena_bytes.h"
#include "articles/article_view.h"
#include "display/image_primitives.h"
#include "display/screen_primitives.h"
#include "display/text.h"
#include "format/indexed_picture.h"
#include "framework/application.h"
#include "storage/picture_buffer.h"

namespace zemrak {
namespace {

constexpr int kRowHeight = 16;
constexpr std::int16_t kTitleBarY = 15;
constexpr ColourPair kTitleShadow = MakeColourPair(0x0000, 0);
constexpr ColourPair kPlainText = MakeColourPair(0xFFFF, 0);
// A picture item is read into a buffer of this size: its header, at most 19,712 index bytes and
// the palette.
constexpr std::size_t kItemPictureBufferBytes = 20484;

void DrawTitleBar(const ArticleView& view, ImageBlock& band) {
  const Rect& b = view.Bounds;
  ExtractRegion(TheSharedPictures().ArticleBackdropPos,
                Rect{b.ax, static_cast<std::int16_t>(b.ay + kTitleBarY), b.bx,
                     static_cast<std::int16_t>(b.ay + kTitleBarY + kRowHeight)},
                band);
  const std::string title = CenterText(view.Header.Title);
  DrawText(2, 1, kTitleShadow, title, band);
  DrawText(0, 0, kPlainText, title, band);
  PutImage(b.ax, static_cast<std::int16_t>(b.ay + kTitleBarY), band);
}

void DrawScrollIndicator(const ArticleView& view, ImageBlock& band) {
  const ScrollRuns runs = ScrollIndicatorRuns(view.TopLine, view.Rows, view.LineCount);
  SetImageSize(kScrollIndicatorWidth, 2, band);
  for (int y = 0; y < 2; ++y) {
    Pixel* row = band.Row(y);
    std::fill(row, row + runs.above_end, kScrollAbove);
    std::fill(row + runs.above_end, row + runs.on_page_end, kScrollOnPage);
    std::fill(row + runs.on_page_end, row + kScrollIndicatorWidth, kScrollBelow);
  }
  PutImage(kScrollIndicatorX, kScrollIndicatorY, band);
}

// Draws rows `row` to row + 15 of the item's picture into the band at the item's column, index 0
// leaving the band as it is. Pictures that do not lie wholly within the loaded article, or that
// are larger than an item picture may be, are not drawn. Only the rows the band shows and the
// palette are read.
void DrawItemPicture(const ArticleView& view, const ArticleItem& item, std::uint16_t row,
                     ImageBlock& band) {
  const int area_w = item.Area.bx - item.Area.ax;
  const int area_h = item.Area.by - item.Area.ay;
  const int rows = std::min(area_h - int{row}, kRowHeight);
  if (area_w <= 0 || rows <= 0 || item.PictureOffset < 0) return;
  const std::int64_t at = std::int64_t{view.ArticlePos} + item.PictureOffset;
  const std::int64_t end = std::int64_t{view.ArticlePos} + view.ArticleBytes;
  if (at + 4 > end) return;
  const std::vector<std::uint8_t> head = ReadArenaBytes(at, 4);
  const std::uint16_t w = static_cast<std::uint16_t>(head[0] | head[1] << 8);
  const std::uint16_t h = static_cast<std::uint16_t>(head[2] | head[3] << 8);
  const std::size_t pixels = std::size_t{w} * h;
  const std::size_t bytes = 4 + pixels + kPaletteBytes;
  if (bytes > kItemPictureBufferBytes || at + static_cast<std::int64_t>(bytes) > end) return;
  // The stored picture's rows that fall on the band (it may hold fewer rows than its Area).
  const int stored_rows = std::min(rows, int{h} - int{row});
  if (stored_rows <= 0 || w == 0) return;
  const std::vector<std::uint8_t> palette =
      ReadArenaBytes(at + 4 + static_cast<std::int64_t>(pixels), kPaletteBytes);
  const std::vector<std::uint8_t> indices =
      ReadArenaBytes(at + 4 + std::int64_t{row} * w, std::size_t(stored_rows) * w);
  const IndexedPicture picture(w, static_cast<std::uint16_t>(stored_rows), indices,
                               std::span(palette).first<kPaletteBytes>());
  // The conversion clips to the picture and to the band: a picture whose stored size differs
  // from its Area, or that reaches past the band's edge, is cut there.
  ConvertIndexedRegionTransparent(0, 0, item.Area.ax, 0, static_cast<std::uint16_t>(area_w),
                                  static_cast<std::uint16_t>(stored_rows), picture, band);
}

}  // namespace

std::uint16_t RowInItem(const Rect& area, std::uint16_t band_top) {
  const std::int32_t y = band_top;
  if (area.ay <= y && y <= area.by) return static_cast<std::uint16_t>(y - area.ay);
  return kNoItemRow;
}

bool ItemHit(const ArticleItem& item, std::int16_t x, std::int16_t y, std::int16_t top_line,
             std::int16_t top_margin) {
  const std::int32_t page_y = std::int32_t{y} + 16 * std::int32_t{top_line};
  return item.Area.ax <= x && x <= item.Area.bx && item.Area.ay + top_margin <= page_y &&
         page_y <= item.Area.by + top_margin;
}

ScrollRuns ScrollIndicatorRuns(std::int16_t top_line, std::int16_t rows, std::int16_t line_count) {
  constexpr std::int32_t kWidth = kScrollIndicatorWidth;
  if (line_count <= 0) return {0, kWidth};
  const std::int32_t a = std::clamp<std::int32_t>(top_line * kWidth / line_count, 0, kWidth);
  const std::int32_t b =
      std::clamp<std::int32_t>((std::int32_t{top_line} + rows) * kWidth / line_count, a, kWidth);
  return {a, b};
}

void DrawArticlePage(const ArticleView& view) {
  const Rect& b = view.Bounds;
  const int width = std::max(b.bx - b.ax, 0);
  ImageBlock band(
      std::max<std::size_t>(std::size_t(width) * kRowHeight, 2 * kScrollIndicatorWidth));
  if (view.Place == ArticlePlace::FullScreen) {
    DrawTitleBar(view, band);
    DrawScrollIndicator(view, band);
  }
  for (int i = 0; i <= view.Rows; ++i) {
    const int y = kRowHeight * i + view.TopMargin;
    // A band that does not fit wholly inside the view is not shown, so it is not built either.
    if (b.ay + y + kRowHeight > b.by) continue;
    ExtractRegion(view.Background,
                  Rect{b.ax, static_cast<std::int16_t>(b.ay + y), b.bx,
                       static_cast<std::int16_t>(b.ay + y + kRowHeight)},
                  band);
    const int line = view.TopLine + i;
    if (line < view.LineCount) {
      DrawText(0, 0, kPlainText,
               GetTextLine(static_cast<std::size_t>(line), view.LineTable, view.Text), band);
    }
    const auto band_top = static_cast<std::uint16_t>(kRowHeight * line);
    for (std::uint16_t j = 1; j <= view.ItemCount(); ++j) {
      const ArticleItem& item = view.Item(j);
      const std::uint16_t r = RowInItem(item.Area, band_top);
      if (r == kNoItemRow) continue;
      if (item.Kind == ItemPicture || item.Kind == ItemPictureLink) {
        DrawItemPicture(view, item, r, band);
      } else if (item.Kind == ItemLink) {
        DrawTextUnderlined(item.Area.ax, 0, j == view.Selected ? TextWhiteOnBlue : TextWhite,
                           item.LinkText, band);
      }
    }
    PutImage(b.ax, static_cast<std::int16_t>(b.ay + y), band);
  }
}

}  // namespace zemrak
