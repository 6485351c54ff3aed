// Where items fall on the page's rows, the pointer test, the scroll indicator's runs, and pages as
// they reach the screen: pictures band by band, links, colour codes, the indicator's colours.
#include "articles/article_page.h"

#include <gtest/gtest.h>

#include "articles/article_fixture.h"
#include "articles/article_view.h"
#include "display/image_primitives.h"
#include "display/text.h"
#include "storage/arena.h"

namespace zemrak {
namespace {

using namespace test_support;

TEST(RowInItem, BandTopsWithinTheAreaBothEdgesIncluded) {
  struct Case {
    Rect area;
    std::uint16_t band_top;
    std::uint16_t row;
  };
  const Case kCases[] = {
      {{100, 40, 200, 88}, 32, kNoItemRow},
      {{100, 40, 200, 88}, 48, 8},
      {{100, 40, 200, 88}, 64, 24},
      {{100, 40, 200, 88}, 80, 40},
      {{100, 40, 200, 88}, 88, 48},
      {{100, 40, 200, 88}, 96, kNoItemRow},
      {{0, 32, 8, 47}, 32, 0},
      {{0, 32, 8, 47}, 48, kNoItemRow},
      {{0, 32, 8, 48}, 48, 16},
      {{0, -20, 8, 10}, 0, 20},
      {{0, 0, 8, 40000 - 65536}, 16, kNoItemRow},  // B.Y negative as a signed word
      {{0, 32760, 8, 32767}, 65520, kNoItemRow},   // band tops compare as unsigned
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.area.ay << ".." << c.area.by << " at " << c.band_top);
    EXPECT_EQ(RowInItem(c.area, c.band_top), c.row);
  }
}

TEST(ItemHit, BoundsIncludedInPageCoordinatesBelowTheMargin) {
  const ArticleItem item = LinkItem({100, 32, 140, 47}, "link", 1);
  struct Case {
    std::int16_t x, y, top_line, margin;
    bool hit;
  };
  const Case kCases[] = {
      {100, 122, 0, 90, true},  {140, 137, 0, 90, true},  {99, 122, 0, 90, false},
      {141, 122, 0, 90, false}, {120, 121, 0, 90, false}, {120, 138, 0, 90, false},
      {120, 90, 2, 90, true},   {120, 62, 0, 30, true},   {120, 106, 1, 90, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " top " << c.top_line);
    EXPECT_EQ(ItemHit(item, c.x, c.y, c.top_line, c.margin), c.hit);
  }
}

TEST(ScrollIndicatorRuns, ShareOfTheTextAboveOnAndBelowThePage) {
  struct Case {
    std::int16_t top, rows, lines;
    int a, b;
  };
  const Case kCases[] = {
      {0, 25, 100, 0, 125},  {75, 25, 100, 375, 500}, {76, 25, 100, 380, 500},
      {0, 25, 10, 0, 500},   {0, 25, 0, 0, 500},  // no lines: all of it on the page
      {10, 25, 1000, 5, 17},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.lines);
    const ScrollRuns runs = ScrollIndicatorRuns(c.top, c.rows, c.lines);
    EXPECT_EQ(runs.above_end, c.a);
    EXPECT_EQ(runs.on_page_end, c.b);
  }
}

// Opens article 1 full screen, draws its first page, and leaves it open for a look.
class PageTest : public ::testing::Test {
 protected:
  void Open(const StoredArticle& article, std::int16_t top_line = 0) {
    session_ = std::make_unique<ArticleSession>(IssueContents{{article.Serialize()}, {}, 1});
    session_->Machine().ScriptMouseMove(0, 630, 300);
    session_->Machine().AdvanceTo(1);
    view_.Init(kDataFileName, 1, Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos,
               ArticlePlace::FullScreen);
    view_.TopLine = top_line;
    view_.Draw();
  }
  void TearDown() override {
    view_.Done();
    session_.reset();
  }
  Pixel At(int x, int y) { return session_->At(x, y); }
  Pixel Dim() const { return session_->Dim(kBackgroundColour); }
  bool Shows(int x, int y, int w, int h, Pixel value) {
    for (int py = y; py < y + h; ++py) {
      for (int px = x; px < x + w; ++px) {
        if (At(px, py) == value) return true;
      }
    }
    return false;
  }

  std::unique_ptr<ArticleSession> session_;
  ArticleView view_;
};

TEST_F(PageTest, PictureRowsComeBandByBandFromTheirArea) {
  StoredArticle article = NumberedArticle("pictures", 30);
  article.Items = {PictureItem({100, 40, 200, 88}), PictureItem({300, 32, 400, 80})};
  article.Pictures = {PatternedPicture(100, 48), PatternedPicture(100, 48)};
  Open(article);
  const auto picture_pixel = [](int x, int row) {
    return IndexColour(static_cast<std::uint8_t>((x + row) % 7 + 1));
  };
  // Area (100, 40, 200, 88): line 3 (top 48) shows rows 8 to 23, rows 0 to 7 never show; line 5
  // (top 80) shows rows 40 to 47 and then the band's background.
  const int line3 = 90 + 3 * 16;
  EXPECT_EQ(At(100 + 5, line3), picture_pixel(5, 8));
  EXPECT_EQ(At(100 + 5, line3 + 15), picture_pixel(5, 23));
  EXPECT_EQ(At(100 + 5, line3 - 1), Dim());  // line 2 shows nothing of it
  EXPECT_EQ(At(100 + 9, 90 + 5 * 16 + 7), picture_pixel(9, 47));
  EXPECT_EQ(At(100 + 9, 90 + 5 * 16 + 8), Dim());
  EXPECT_EQ(At(99, line3), Dim());
  EXPECT_EQ(At(199, line3), picture_pixel(99, 8));
  EXPECT_EQ(At(200, line3), Dim());
  // Area (300, 32, 400, 80): lines 2, 3, 4 show rows 0-15, 16-31, 32-47; line 5 nothing.
  for (int line = 2; line <= 4; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(At(300 + 3, 90 + line * 16), picture_pixel(3, (line - 2) * 16));
    EXPECT_EQ(At(300 + 3, 90 + line * 16 + 15), picture_pixel(3, (line - 2) * 16 + 15));
  }
  EXPECT_EQ(At(300 + 3, 90 + 5 * 16), Dim());
}

TEST_F(PageTest, TextLinksAreUnderlinedAndTheSelectedOneOnBlue) {
  StoredArticle article = NumberedArticle("links", 10);
  article.Items = {LinkItem({0, 32, 80, 47}, "first link", 2),
                   LinkItem({160, 32, 200, 48}, "2nd", 2)};
  Open(article);
  EXPECT_EQ(view_.Selected, 1);
  const int line2 = 90 + 2 * 16;
  EXPECT_EQ(At(3, line2 + 15), 0x7FFF);        // the underline
  EXPECT_EQ(At(3, line2 + 1), 0x001F);         // the selected link's blue
  EXPECT_EQ(At(160 + 3, line2 + 15), 0x7FFF);  // the other one, white
  EXPECT_EQ(At(160 + 3, line2 + 1), Dim());    // on the background
  // B.Y 48 reaches line 3 as well; B.Y 47 does not.
  EXPECT_EQ(At(160 + 3, line2 + 16 + 15), 0x7FFF);
  EXPECT_NE(At(3, line2 + 16 + 15), 0x7FFF);
}

TEST_F(PageTest, ColourCodesLastToTheEndOfTheirLine) {
  StoredArticle article;
  article.Header.Title = "colours";
  article.Header.LineCount = 2;
  const std::string text = "ab@X1E\xDB\xDB\r\n\xDB\xDB";  // full blocks after the code
  article.Text.assign(text.begin(), text.end());
  Open(article);
  EXPECT_EQ(At(16 + 3, 90 + 5), 0x672F);  // the third cell: foreground of digit E
  EXPECT_EQ(At(3, 90 + 16 + 5), 0xFFFF);  // the next row starts white again
}

TEST_F(PageTest, ScrollIndicatorShowsThePageInTheText) {
  Open(NumberedArticle("indicator", 100));
  EXPECT_EQ(At(70, 38), 0x2BCA);
  EXPECT_EQ(At(194, 39), 0x2BCA);
  EXPECT_EQ(At(195, 38), 0x0140);
  EXPECT_EQ(At(569, 39), 0x0140);
  view_.TopLine = 76;
  view_.Draw();
  EXPECT_EQ(At(70, 38), 0x028A);
  EXPECT_EQ(At(449, 38), 0x028A);
  EXPECT_EQ(At(450, 38), 0x2BCA);
  EXPECT_EQ(At(569, 38), 0x2BCA);  // beyond the end, the bright part reaches the right end
}

TEST_F(PageTest, AnArticleWithoutLinesHasItsWholeIndicatorOnThePage) {
  StoredArticle article;
  article.Header.Title = "empty";
  Open(article);
  EXPECT_EQ(At(70, 38), 0x2BCA);
  EXPECT_EQ(At(569, 38), 0x2BCA);
  EXPECT_EQ(At(320, 200), Dim());
}

TEST_F(PageTest, RowsShowTwentyFourLinesAndTheTitleBarTheTitle) {
  Open(NumberedArticle("title", 100));
  // "line 23" is the last row shown (y 458 to 473); below it the backdrop stays.
  EXPECT_TRUE(Shows(0, 90 + 23 * 16, 8, 16, 0xFFFF));
  EXPECT_FALSE(Shows(0, 474, 640, 6, 0xFFFF));
  EXPECT_EQ(At(1, 474 + 2), PixelOf(kBackdropColour));
  // The title's white and its black shadow on the backdrop's strip.
  EXPECT_TRUE(Shows(296, 15, 40, 16, 0xFFFF));
  EXPECT_TRUE(Shows(296, 15, 42, 17, 0x0000));
  EXPECT_FALSE(Shows(0, 15, 290, 16, 0xFFFF));
}

TEST_F(PageTest, OversizedAndMisplacedPicturesStayInsideTheBand) {
  StoredArticle article = NumberedArticle("odd pictures", 10);
  article.Items = {PictureItem({600, 0, 800, 16}), PictureItem({0, 16, 200, 120}),
                   PictureItem({-50, 48, 50, 64})};
  article.Pictures = {PatternedPicture(200, 16), PatternedPicture(200, 104),
                      PatternedPicture(100, 16)};
  Open(article);
  // Reaching past the right edge: cut at the band's edge.
  EXPECT_EQ(At(639, 90), IndexColour(static_cast<std::uint8_t>(39 % 7 + 1)));
  // 200 x 104 = 20,800 pixels: more than an item picture may hold, not drawn.
  EXPECT_EQ(At(100, 90 + 16 + 3), Dim());
  // Starting left of the view: its visible half.
  EXPECT_EQ(At(0, 90 + 3 * 16), IndexColour(static_cast<std::uint8_t>(50 % 7 + 1)));
}

}  // namespace
}  // namespace zemrak
