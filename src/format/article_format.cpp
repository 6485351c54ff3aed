/*
 * Converts articles between their stored bytes and structures, with one table of fields per record
 * serving both reading and writing. StoredArticle is the strict route: it requires the header,
 * items and text to be whole, copies the pictures, and can write everything back. ShownArticle is
 * the tolerant one: it pads missing header and item bytes with zeros, shortens the text and
 * refuses more than 100 items. Both find their parts through StoredArticle::ItemOffset, so the
 * items and the text must stay packed directly behind the header.
 */
#include "format/article_format.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "format/byte_reader.h"

namespace zemrak {

namespace {

using HeaderLayout = ArticleHeader::Layout;
// A member without a row here would keep its default when read and be written as zeros; the size
// check on Layout does not cover this table.
constexpr std::tuple kHeaderFields{
    FieldOf{&ArticleHeader::Title, HeaderLayout::Title},
    FieldOf{&ArticleHeader::TextLength, HeaderLayout::TextLength},
    FieldOf{&ArticleHeader::Reserved, HeaderLayout::Reserved},
    FieldOf{&ArticleHeader::ItemCount, HeaderLayout::ItemCount},
    FieldOf{&ArticleHeader::LineCount, HeaderLayout::LineCount},
};

using ItemLayout = ArticleItem::Layout;
constexpr std::tuple kItemFields{
    FieldOf{&ArticleItem::Kind, ItemLayout::Kind},
    FieldOf{&ArticleItem::Area, ItemLayout::Area},
    FieldOf{&ArticleItem::LinkText, ItemLayout::LinkText},
    FieldOf{&ArticleItem::Target, ItemLayout::Target},
    FieldOf{&ArticleItem::PictureOffset, ItemLayout::PictureOffset},
};

// `count` bytes from `offset` of the delivered bytes; those beyond them read as 0.
std::vector<std::uint8_t> ZeroFilled(std::span<const std::uint8_t> delivered, std::size_t offset,
                                     std::size_t count) {
  std::vector<std::uint8_t> bytes(count, 0);
  // The test comes before the subtraction, which would wrap for an offset past the end. With 100
  // bytes delivered, offset 90 and count 218, 10 bytes are copied and 208 stay 0.
  if (offset < delivered.size()) {
    const std::size_t n = std::min(count, delivered.size() - offset);
    std::copy_n(delivered.begin() + static_cast<std::ptrdiff_t>(offset), n, bytes.begin());
  }
  return bytes;
}

ArticleHeader ShownHeader(std::span<const std::uint8_t> delivered) {
  const std::vector<std::uint8_t> header = ZeroFilled(delivered, 0, ArticleHeader::kBytes);
  return ArticleHeader::Parse(std::span(header).first<ArticleHeader::kBytes>());
}

}  // namespace

ArticleHeader ArticleHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  return ParseFields<ArticleHeader>(bytes, kHeaderFields);
}

void ArticleHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  AppendFields(out, *this, kHeaderFields);
}

ArticleItem ArticleItem::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  return ParseFields<ArticleItem>(bytes, kItemFields);
}

void ArticleItem::AppendTo(std::vector<std::uint8_t>& out) const {
  AppendFields(out, *this, kItemFields);
}

StoredArticle StoredArticle::Parse(std::span<const std::uint8_t> bytes) {
  const ByteReader in(bytes);
  StoredArticle article;
  article.Header =
      ArticleHeader::Parse(in.Bytes(0, ArticleHeader::kBytes).first<ArticleHeader::kBytes>());
  const std::size_t item_count = article.Header.ItemCount;
  // The count is not held to kMaxArticleItems here; a count too large for the data ends in the
  // bounds check of in.Bytes.
  for (std::size_t i = 0; i < item_count; ++i) {
    article.Items.push_back(ArticleItem::Parse(
        in.Bytes(ItemOffset(i), ArticleItem::kBytes).first<ArticleItem::kBytes>()));
  }
  const auto text = in.Bytes(ItemOffset(item_count), article.Header.TextLength);
  article.Text.assign(text.begin(), text.end());
  // Items may share a picture, and a damaged article may hold thousands of items that all name
  // one large picture: the copies stop at what a sound article can hold (or at the article's own
  // size, when that is larger), and the pictures beyond are left out.
  const std::size_t picture_budget_bytes = std::max(
      bytes.size(),
      kMaxArticleItems * (IndexedPicture::kHeaderBytes + kMaxArticlePicturePixels + kPaletteBytes));
  std::size_t picture_bytes = 0;
  for (const ArticleItem& item : article.Items) {
    std::optional<IndexedPictureRecord> picture;
    // The sign is tested before the cast, which would turn a negative offset into a huge one. An
    // offset equal to the size passes, since subspan then gives a valid empty span.
    if (item.HasPicture() && item.PictureOffset >= 0 &&
        static_cast<std::size_t>(item.PictureOffset) <= bytes.size()) {
      const auto stored =
          IndexedPicture::Parse(bytes.subspan(static_cast<std::size_t>(item.PictureOffset)));
      // The size is compared with what is left of the budget before the copy is made. The
      // subtraction cannot wrap as long as Bytes() of the copy equals StoredBytes of its
      // dimensions.
      if (stored && IndexedPicture::StoredBytes(stored->Width(), stored->Height()) <=
                        picture_budget_bytes - picture_bytes) {
        picture = IndexedPictureRecord::From(*stored);
        picture_bytes += picture->Bytes();
      }
    }
    // An empty entry is added too, so that Pictures keeps the same index as Items.
    article.Pictures.push_back(std::move(picture));
  }
  return article;
}

std::vector<std::uint8_t> StoredArticle::Serialize() const {
  // Both counts are 16-bit fields, so larger values would be cut silently by the casts below.
  // Fewer pictures than items is allowed; the remaining items simply have none.
  if (Items.size() > 0xFFFF || Text.size() > 0xFFFF || Pictures.size() > Items.size()) {
    throw std::length_error("article out of its format");
  }
  ArticleHeader header = Header;
  header.TextLength = static_cast<std::uint16_t>(Text.size());
  header.ItemCount = static_cast<std::uint16_t>(Items.size());
  std::vector<std::uint8_t> out;
  header.AppendTo(out);
  // Pictures start right after the text: two items and 100 bytes of text put the first at 90 + 2 *
  // 218 + 100 = 626.
  std::size_t picture_offset = ItemOffset(Items.size()) + Text.size();
  std::vector<ArticleItem> items = Items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // An item without a picture keeps the PictureOffset it had. Pictures shared before parsing are
    // written once per item, since each item holds its own copy.
    if (i < Pictures.size() && Pictures[i]) {
      items[i].PictureOffset = static_cast<std::int32_t>(picture_offset);
      picture_offset += Pictures[i]->Bytes();
    }
    items[i].AppendTo(out);
  }
  out.insert(out.end(), Text.begin(), Text.end());
  // The order must match the loop above, which has already written the offsets into the items.
  for (std::size_t i = 0; i < Pictures.size(); ++i) {
    if (Pictures[i]) Pictures[i]->AppendTo(out);
  }
  return out;
}

std::vector<std::string> StoredArticle::Lines() const {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r') {
      lines.push_back(line);
      line.clear();
      // Skipping the LF here keeps it out of the next line; an LF without a CR before it stays in
      // its line as a character.
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      line.push_back(static_cast<char>(Text[i]));
    }
  }
  // Text after the last CR counts as a line only if it is not empty: "a\r" gives one line, while
  // "a\r\r" gives "a" and an empty one.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::optional<std::size_t> ShownArticle::Extent(std::span<const std::uint8_t> start) {
  const ArticleHeader header = ShownHeader(start);
  if (header.ItemCount > kMaxArticleItems) return std::nullopt;
  // No bytes at all still give 90, because a missing header reads as zeros, with no items and no
  // text.
  return StoredArticle::ItemOffset(header.ItemCount) + header.TextLength;
}

std::optional<ShownArticle> ShownArticle::Parse(std::span<const std::uint8_t> delivered) {
  ShownArticle article;
  article.Header = ShownHeader(delivered);
  // Checking the count first bounds the buffer below to 100 * 218 = 21,800 bytes.
  if (article.Header.ItemCount > kMaxArticleItems) return std::nullopt;
  const std::size_t items_offset = StoredArticle::ItemOffset(0);
  // An item wholly beyond the delivered bytes becomes all zeros, which reads as kind ItemPicture
  // with picture offset 0, not as a link.
  const std::vector<std::uint8_t> items =
      ZeroFilled(delivered, items_offset, ArticleItem::kBytes * article.Header.ItemCount);
  for (std::size_t i = 0; i < article.Header.ItemCount; ++i) {
    article.Items.push_back(ArticleItem::Parse(
        std::span(items).subspan(ArticleItem::kBytes * i).first<ArticleItem::kBytes>()));
  }
  const std::size_t text_offset = StoredArticle::ItemOffset(article.Header.ItemCount);
  // When the delivery ends within the items, Text stays empty; without this test the subtraction
  // would wrap and subspan would start out of range.
  if (text_offset < delivered.size()) {
    const std::size_t text_bytes =
        std::min<std::size_t>(delivered.size() - text_offset, article.Header.TextLength);
    const auto text = delivered.subspan(text_offset, text_bytes);
    article.Text.assign(text.begin(), text.end());
  }
  return article;
}

}  // namespace zemrak
