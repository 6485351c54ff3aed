/*
 * Checks that article, item, chart and list records keep their fixed byte layout and come back
 * unchanged, and how the parsers treat data that is cut short or oversized. An article is stored
 * as a 90-byte header, 218 bytes per item, the text and then the pictures, which items reach by
 * offset. StoredArticle and ListResource throw ProgramExit when a required part is missing, while
 * ShownArticle takes whatever was delivered and reads the rest as zero or leaves it out.
 */
#include "format/article_format.h"

#include <gtest/gtest.h>

#include "format/list_resource.h"
#include "runtime/program_exit.h"

namespace zemrak {
namespace {

TEST(ArticleFormatTest, RecordsHaveTheirStoredSizesAndRoundTrip) {
  std::vector<std::uint8_t> bytes;
  ArticleHeader header;
  header.Title = "Title";
  header.TextLength = 7;
  header.ItemCount = 2;
  header.LineCount = 3;
  header.AppendTo(bytes);
  EXPECT_EQ(bytes.size(), ArticleHeader::kBytes);
  const ArticleHeader parsed =
      ArticleHeader::Parse(std::span(bytes).first<ArticleHeader::kBytes>());
  EXPECT_EQ(parsed.Title, "Title");
  EXPECT_EQ(parsed.TextLength, 7);
  EXPECT_EQ(parsed.ItemCount, 2);
  EXPECT_EQ(parsed.LineCount, 3);
  EXPECT_EQ(bytes[80], 7);  // TextLength at 80, ItemCount at 86, LineCount at 88
  EXPECT_EQ(bytes[86], 2);
  EXPECT_EQ(bytes[88], 3);

  bytes.clear();
  ArticleItem item;
  item.Kind = ItemPictureLink;
  // The -1 checks that coordinates are signed; its low byte shows up as 0xFF at offset 1.
  item.Area = Rect{-1, 2, 300, 4};
  // 202 characters fill the field completely: it runs from 9 to 211, and its first byte is the
  // length.
  item.LinkText = std::string(202, 'x');
  item.Target = 9;
  item.PictureOffset = 123456;
  item.AppendTo(bytes);
  ASSERT_EQ(bytes.size(), ArticleItem::kBytes);
  EXPECT_EQ(bytes[1], 0xFF);  // Area at 1
  EXPECT_EQ(bytes[9], 202);   // LinkText at 9, Target at 212, PictureOffset at 214
  EXPECT_EQ(bytes[212], 9);
  const ArticleItem back = ArticleItem::Parse(std::span(bytes).first<ArticleItem::kBytes>());
  EXPECT_EQ(back.Area, item.Area);
  EXPECT_EQ(back.LinkText, item.LinkText);
  EXPECT_EQ(back.PictureOffset, 123456);

  bytes.clear();
  // The unit is two Cyrillic letters but four bytes in UTF-8, and the length byte at 83 counts
  // bytes.
  ChartEntry entry{"Label", 12345, "КБ"};
  entry.AppendTo(bytes);
  ASSERT_EQ(bytes.size(), ChartEntry::kBytes);
  EXPECT_EQ(bytes[81], 12345 & 0xFF);  // Value at 81, Unit at 83
  EXPECT_EQ(bytes[83], 4);
  EXPECT_EQ(ChartEntry::Parse(std::span(bytes).first<ChartEntry::kBytes>()), entry);
}

TEST(ArticleFormatTest, PicturesFollowTheTextAndParseBack) {
  StoredArticle article;
  article.Header.Title = "A";
  article.Header.LineCount = 2;
  const std::string text = "one\r\ntwo";
  article.Text.assign(text.begin(), text.end());
  ArticleItem link;
  link.Kind = ItemLink;
  link.LinkText = "go";
  ArticleItem picture;
  picture.Kind = ItemPicture;
  picture.Area = Rect{0, 16, 3, 18};
  IndexedPictureRecord record;
  record.Width = 3;
  record.Height = 2;
  record.Indices = {1, 2, 3, 4, 5, 6};
  article.Items = {link, picture};
  // Pictures runs parallel to Items, with an empty slot for an item that has none.
  article.Pictures = {std::nullopt, record};
  const auto bytes = article.Serialize();
  const StoredArticle back = StoredArticle::Parse(bytes);
  // Neither length nor count nor picture offset was set above; Serialize derives them from the
  // contents. With 8 bytes of text the picture starts at 90 + 436 + 8 = 534.
  EXPECT_EQ(back.Header.TextLength, text.size());
  EXPECT_EQ(back.Header.ItemCount, 2);
  EXPECT_EQ(back.Items[1].PictureOffset, static_cast<std::int32_t>(90 + 2 * 218 + text.size()));
  ASSERT_TRUE(back.Pictures[1]);
  EXPECT_TRUE(*back.Pictures[1] == record);
  EXPECT_FALSE(back.Pictures[0]);
  EXPECT_EQ(back.Lines(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(bytes.size(), 90 + 2 * 218 + text.size() + 4 + 6 + 768);

  // Cut short: the header, the items or the text runs past the data.
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{89}, std::size_t{200}, std::size_t{90 + 436 + 3}}) {
    // The cuts leave nothing, a header one byte short, an item table that breaks off inside the
    // first item, and 3 of the 8 text bytes.
    SCOPED_TRACE(cut);
    EXPECT_THROW(StoredArticle::Parse(std::span(bytes).first(cut)), ProgramExit);
  }
  // A picture beyond the data is left out, not fatal.
  const StoredArticle no_picture = StoredArticle::Parse(std::span(bytes).first(bytes.size() - 1));
  EXPECT_FALSE(no_picture.Pictures[1]);
}

// Many items of a small compressed article that all name one large picture: the copies of it
// stop at what a sound article holds.
TEST(ArticleFormatTest, ItemsSharingOnePictureCopyItWithinABudget) {
  // Builds an article without text in which every item names the same picture, so the stored bytes
  // stay few while the parsed copies add up.
  const auto shared = [](std::size_t items, std::uint16_t width, std::uint16_t height) {
    ArticleHeader header;
    header.ItemCount = static_cast<std::uint16_t>(items);
    std::vector<std::uint8_t> bytes;
    header.AppendTo(bytes);
    ArticleItem item;
    item.Kind = ItemPicture;
    // With no text, the picture starts right behind the item table.
    item.PictureOffset =
        static_cast<std::int32_t>(ArticleHeader::kBytes + ArticleItem::kBytes * items);
    for (std::size_t i = 0; i < items; ++i) item.AppendTo(bytes);
    IndexedPictureRecord picture;
    picture.Width = width;
    picture.Height = height;
    picture.Indices.assign(std::size_t{width} * height, 7);
    picture.AppendTo(bytes);
    return bytes;
  };
  // The size of a full article: the greatest number of items, each with its own picture of the
  // largest size, counting 4 bytes of dimensions, the pixels and the palette.
  constexpr std::size_t kBudget = kMaxArticleItems * (4 + kMaxArticlePicturePixels + kPaletteBytes);
  struct Case {
    const char* name;
    std::size_t items;
    std::uint16_t width, height;
    std::size_t parsed;
  };
  for (const Case& c : {Case{"100 items share a picture of the largest size", 100, 176, 112, 100},
                        Case{"1500 items share a picture of 1000 x 1000", 1500, 1000, 1000, 2}}) {
    // A 1000 x 1000 picture takes 1,000,772 bytes. Two copies make 2,001,544 and are kept; a third
    // would bring the sum to 3,002,316, so the remaining items stay without a picture.
    SCOPED_TRACE(c.name);
    const StoredArticle article = StoredArticle::Parse(shared(c.items, c.width, c.height));
    // Items past the budget keep their slot, so the indices still match those of Items.
    ASSERT_EQ(article.Pictures.size(), c.items);
    std::size_t parsed = 0, copied = 0;
    for (const auto& picture : article.Pictures) {
      if (!picture) continue;
      ++parsed;
      copied += picture->Bytes();
      EXPECT_EQ(picture->Width, c.width);
    }
    EXPECT_EQ(parsed, c.parsed);
    EXPECT_LE(copied, kBudget);
  }
}

TEST(ShownArticleTest, WhatTheDecompressionDidNotDeliverReadsAsZeroOrIsCut) {
  StoredArticle article;
  article.Header.Title = "Title";
  article.Header.LineCount = 1;
  ArticleItem link;
  link.Kind = ItemLink;
  link.Area = Rect{0, 0, 31, 15};
  link.LinkText = "link";
  link.Target = 3;
  article.Items = {link, link};
  article.Pictures.resize(2);
  const std::string text = "two\r\nlines\r\n";
  article.Text.assign(text.begin(), text.end());
  const std::vector<std::uint8_t> whole = article.Serialize();
  // The offset of the item after the last one is where the text begins, 90 + 2 * 218 = 526.
  const std::size_t text_at = StoredArticle::ItemOffset(2);
  ASSERT_EQ(whole.size(), text_at + text.size());

  struct Case {
    const char* what;
    std::size_t delivered;
    std::uint16_t item_count;  // as the header read says
    // Target lies 212 bytes into an item, so with only 10 bytes of the second item delivered it
    // reads as 0 instead of 3.
    std::uint16_t second_target;
    std::string text;
  };
  const Case kCases[] = {
      {"all", whole.size(), 2, 3, text},
      {"the text cut short", text_at + 5, 2, 3, text.substr(0, 5)},
      {"no text", text_at, 2, 3, ""},
      {"the second item cut short", StoredArticle::ItemOffset(1) + 10, 2, 0, ""},
      {"the header cut before its count", 80, 0, 0, ""},
      {"nothing", 0, 0, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto delivered = std::span(whole).first(c.delivered);
    // Extent depends on the header alone, so it gives the full size, 526 + 12, even when little of
    // the data has arrived. Without the count at offset 86 it falls back to the bare header.
    ASSERT_EQ(ShownArticle::Extent(delivered),
              StoredArticle::ItemOffset(c.item_count) + (c.item_count == 0 ? 0 : text.size()));
    const auto shown = ShownArticle::Parse(delivered);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->Items.size(), c.item_count);
    if (c.item_count == 2) {
      EXPECT_EQ(shown->Items[0].Target, 3);
      EXPECT_EQ(shown->Items[1].Target, c.second_target);
    }
    EXPECT_EQ(shown->Text, c.text);
  }
}

TEST(ShownArticleTest, MoreItemsThanTheViewHoldsAreADamagedFile) {
  ArticleHeader header;
  // One item over the limit makes both calls return nothing, while exactly the limit is accepted
  // below although no item bytes follow the header.
  header.ItemCount = static_cast<std::uint16_t>(kMaxArticleItems + 1);
  std::vector<std::uint8_t> bytes;
  header.AppendTo(bytes);
  EXPECT_EQ(ShownArticle::Extent(bytes), std::nullopt);
  EXPECT_FALSE(ShownArticle::Parse(bytes).has_value());
  header.ItemCount = static_cast<std::uint16_t>(kMaxArticleItems);
  bytes.clear();
  header.AppendTo(bytes);
  EXPECT_TRUE(ShownArticle::Parse(bytes));
}

TEST(ListResourceTest, RoundTripsAndRejectsShortData) {
  ListResource list;
  list.Title = "Sizes";
  // Both fields at their limits: 32767 is the largest signed 16-bit value, and five characters
  // fill the unit.
  list.Entries = {{"a", 1, "b"}, {"c", 32767, "12345"}};
  const auto bytes = list.Serialize();
  EXPECT_EQ(bytes.size(), 82 + 2 * 89);
  EXPECT_EQ(ListResource::Parse(bytes), list);
  // One byte short of the second entry's end: 259 of 260 bytes.
  EXPECT_THROW(ListResource::Parse(std::span(bytes).first(82 + 89 + 88)), ProgramExit);
}

}  // namespace
}  // namespace zemrak
