// Issues for the tests of the article, information and chart views: a data file written with the
// toolchain's writer (solid full-screen pictures, the articles and lists a test describes), the
// application started on the headless machine as the reader starts it, and views opened directly
// as their creators open them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/pixel.h"
#include "format/article_format.h"
#include "format/list_resource.h"
#include "framework/application.h"
#include "support/reader_fixture.h"

namespace zemrak::test_support {

// Colours of the pictures the views draw on (the shared ones are the reader fixture's).
inline constexpr Rgb kInfoColour = {40, 120, 200};
inline constexpr Rgb kListColour = {200, 200, 40};

// An article with `lines` numbered lines ("line 0", "line 1", ...) and the header's LineCount.
StoredArticle NumberedArticle(const std::string& title, int lines);
// A picture item of w x h whose palette index is (x + y) % 7 + 1, with index 0 where `hole`
// says; the colour of index i is IndexColour(i).
ArticleItem PictureItem(Rect area, std::uint8_t kind = ItemPicture, std::uint16_t target = 0);
IndexedPictureRecord PatternedPicture(std::uint16_t w, std::uint16_t h);
Pixel IndexColour(std::uint8_t index);
ArticleItem LinkItem(Rect area, const std::string& text, std::uint16_t target);

// An issue of the given articles (numbered from 1) and lists; article `info_article` is the
// information article. The compressed forms of the stored records are exactly what they say.
struct IssueContents {
  std::vector<std::vector<std::uint8_t>> articles;  // decompressed article bytes
  std::vector<std::vector<std::uint8_t>> lists;     // decompressed list bytes
  std::uint16_t info_article = 1;
};
DataFileWriter ArticlesDataFile(const IssueContents& contents);

// The reader fixture with the application started on the issue; Done at the end of the test.
class ArticleSession {
 public:
  explicit ArticleSession(const IssueContents& contents, bool with_mouse = true);
  ~ArticleSession();

  HeadlessMachine& Machine() { return fixture_.Machine(); }
  ReaderFixture& Fixture() { return fixture_; }
  Pixel At(int x, int y) { return Machine().PixelAt(x, y); }
  Pixel Dim(Rgb colour) const;

 private:
  ReaderFixture fixture_;
  Application application_;
};

}  // namespace zemrak::test_support
