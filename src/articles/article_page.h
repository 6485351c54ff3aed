// The page of an article: where its items fall on the rows of the page, whether the pointer is on
// one, and the drawing of a whole page for the article and information views. Page coordinates
// count x from the view's left edge and y from the top of line 0, 16 pixels a line.
#pragma once

#include <cstdint>

#include "display/pixel.h"
#include "format/article_format.h"
#include "format/rect.h"

namespace zemrak {

class ArticleView;

// RowInItem's answer for a band the item does not reach.
inline constexpr std::uint16_t kNoItemRow = 0xFFFF;

// The item's row that falls on the top of the band whose page y is `band_top`, or kNoItemRow when
// the band's top lies outside Area.A.Y to Area.B.Y (both included).
std::uint16_t RowInItem(const Rect& area, std::uint16_t band_top);

// True when the pointer at screen (x, y) is on the item, its Area's edges included, for a view
// at the screen's origin showing line top_line in its first row at y top_margin.
bool ItemHit(const ArticleItem& item, std::int16_t x, std::int16_t y, std::int16_t top_line,
             std::int16_t top_margin);

// The scroll indicator: a 500 x 2 bar at (70, 38), in three runs for the text above the page,
// on it and below it.
inline constexpr std::int16_t kScrollIndicatorX = 70;
inline constexpr std::int16_t kScrollIndicatorY = 38;
inline constexpr std::uint16_t kScrollIndicatorWidth = 500;
inline constexpr Pixel kScrollAbove = 0x028A;
inline constexpr Pixel kScrollOnPage = 0x2BCA;
inline constexpr Pixel kScrollBelow = 0x0140;

struct ScrollRuns {
  int above_end;    // pixels 0 to above_end - 1 are "above"
  int on_page_end;  // then up to on_page_end - 1 "on the page", the rest "below"
};
// An article without lines counts as wholly on the page.
ScrollRuns ScrollIndicatorRuns(std::int16_t top_line, std::int16_t rows, std::int16_t line_count);

// Draws the view's page onto the screen: at margin 90 the title bar and the scroll indicator,
// then one band per text row with the row's background, its text line and every item reaching
// into it. Bands that do not fit wholly inside the view are not shown.
void DrawArticlePage(const ArticleView& view);

}  // namespace zemrak
