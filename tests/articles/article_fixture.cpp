/*
 * Builds test articles in memory and turns them into a running application. A test fills a
 * StoredArticle with items and pictures and serialises it into IssueContents; ArticlesDataFile
 * compresses those bytes and adds them to a writer that already holds the shared pictures.
 * ArticleSession writes the result to disk, starts the application on it and shuts it down in its
 * destructor.
 */
#include "articles/article_fixture.h"

#include "codec/implode.h"
#include "display/image_primitives.h"

namespace zemrak::test_support {

StoredArticle NumberedArticle(const std::string& title, int lines) {
  StoredArticle article;
  article.Header.Title = title;
  article.Header.LineCount = static_cast<std::uint16_t>(lines);
  std::string text;
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\r\n";
  article.Text.assign(text.begin(), text.end());
  return article;
}

Pixel IndexColour(std::uint8_t index) {
  return PaletteToPixel(static_cast<std::uint8_t>(index * 30),
                        static_cast<std::uint8_t>(250 - index * 20),
                        static_cast<std::uint8_t>(index * 8 + 64));
}

IndexedPictureRecord PatternedPicture(std::uint16_t w, std::uint16_t h) {
  IndexedPictureRecord p;
  p.Width = w;
  p.Height = h;
  p.Indices.resize(std::size_t{w} * h);
  // The indices run from 1 to 7 and change with each step right or down, so a picture drawn one
  // row or column off shows wrong colours: (5, 8) gives 13 % 7 + 1 = 7.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      p.Indices[std::size_t(y) * w + x] = static_cast<std::uint8_t>((x + y) % 7 + 1);
  }
  // Must stay the same formula as IndexColour, which tests use for the expected pixels. Values
  // wrap at 256: entry 9 has red 270 - 256 = 14.
  for (int i = 0; i < 256; ++i) {
    p.Palette[3 * i] = static_cast<std::uint8_t>(i * 30);
    p.Palette[3 * i + 1] = static_cast<std::uint8_t>(250 - i * 20);
    p.Palette[3 * i + 2] = static_cast<std::uint8_t>(i * 8 + 64);
  }
  return p;
}

ArticleItem PictureItem(Rect area, std::uint8_t kind, std::uint16_t target) {
  ArticleItem item;
  item.Kind = kind;
  item.Area = area;
  item.Target = target;
  return item;
}

ArticleItem LinkItem(Rect area, const std::string& text, std::uint16_t target) {
  ArticleItem item;
  item.Kind = ItemLink;
  item.Area = area;
  item.LinkText = text;
  item.Target = target;
  return item;
}

DataFileWriter ArticlesDataFile(const IssueContents& contents) {
  static const std::vector<std::uint8_t> info = SolidPicture(640, 480, kInfoColour);
  static const std::vector<std::uint8_t> list = SolidPicture(640, 480, kListColour);
  DataFileWriter writer = SharedPicturesDataFile();
  writer.AddFor(&DataFileHeader::InfoPicture, info);
  writer.AddFor(&DataFileHeader::ListBackground, list);
  for (const auto& bytes : contents.lists) {
    writer.AddList(Implode(bytes, ImplodeLiterals::Binary, 4096));
  }
  for (const auto& bytes : contents.articles) {
    writer.AddArticle(Implode(bytes, ImplodeLiterals::Binary, 4096));
  }
  writer.Header().InfoArticle = contents.info_article;
  return writer;
}

// The data file and the mouse setting must be in place before Init, which starts the application
// on them.
ArticleSession::ArticleSession(const IssueContents& contents, bool with_mouse) {
  fixture_.WriteDataFile(ArticlesDataFile(contents));
  fixture_.Machine().SetMousePresent(with_mouse);
  application_.Init();
}

ArticleSession::~ArticleSession() { application_.Done(); }

Pixel ArticleSession::Dim(Rgb colour) const { return DarkenPixel(PixelOf(colour)); }

}  // namespace zemrak::test_support
