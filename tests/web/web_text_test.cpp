// The texts as the web edition writes them: colour codes as spans in the reader's colours,
// exactly where the reader takes a code for one, the glyphs' characters, the columns a row shows.
#include "web/web_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zemrak {
namespace {

TEST(WebText, ColourCodesBecomeSpansWhereTheReaderTakesThem) {
  struct Case {
    std::string text;
    bool underline;
    std::size_t columns;
    std::string html;
  };
  const Case kCases[] = {
      {"AB", false, 80, "<span>AB</span>"},
      // Background digit 1 (10, 10, 20 of 31), foreground F (25, 25, 25).
      {"@X1FAB", false, 80, "<span style=\"color:#cecece;background-color:#5252a5\">AB</span>"},
      // Background 0 leaves what lies below.
      {"a@X07b", false, 80, "<span>a</span><span style=\"color:#8ca58c\">b</span>"},
      {"@x1FAB", false, 80, "<span>@x1FAB</span>"},  // a small x starts no code
      {"@X1fAB", false, 80, "<span>@X1fAB</span>"},  // nor small hexadecimal digits
      {"@XG1AB", false, 80, "<span>@XG1AB</span>"},
      {"ab@X1", false, 80, "<span>ab@X1</span>"},  // cut off by the end
      {"ab@X1E", false, 80, "<span>ab</span>"},    // a code at the end draws nothing
      {"@X1E", true, 80, ""},
      {"ab", true, 80, "<span class=\"u\">ab</span>"},
      {"@X10ab", true, 80,
       "<span class=\"u\" style=\"color:#000000;background-color:#5252a5\">ab</span>"},
      {"abcdef", false, 3, "<span>abc</span>"},
      {"@X1Fabcdef", false, 3,  // codes take no column
       "<span style=\"color:#cecece;background-color:#5252a5\">abc</span>"},
      {"<&>\"", false, 80, "<span>&lt;&amp;&gt;&quot;</span>"},
      {"\x80\xE0\x01\xFB", false, 80, "<span>Ар☺√</span>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DrawnTextHtml(c.text, c.underline, c.columns), c.html);
  }
}

TEST(WebText, ALineDrawsAtMost255Bytes) {
  const std::string line = std::string(250, 'a') + "@X1F" + std::string(20, 'b');
  // 250 glyphs, the code, and the one b that falls within the 255 bytes.
  EXPECT_EQ(DrawnTextHtml(line, false),
            "<span>" + std::string(250, 'a') +
                "</span><span style=\"color:#cecece;background-color:#5252a5\">b</span>");
}

TEST(WebText, DrawnTextLeavesOutTheCodesAndCentringPadsBothSides) {
  EXPECT_EQ(DrawnText("@X1Fab@X07 c@x"), "ab c@x");
  EXPECT_EQ(DrawnText("\x8F\xE0\xA8"), "При");
  EXPECT_EQ(CenteredTitle(std::string(76, 'a')), "  " + std::string(76, 'a') + "  ");
  EXPECT_EQ(CenteredTitle(std::string(79, 'a')), std::string(79, 'a'));
  EXPECT_EQ(CenteredTitle("ab"), std::string(39, ' ') + "ab" + std::string(39, ' '));
}

}  // namespace
}  // namespace zemrak
