#include "format/article_format.h"

#include <algorithm>
#include <stdexcept>

#include "format/byte_reader.h"

namespace zemrak {
namespace {

Rect ReadRect(const ByteReader& in, std::size_t offset) {
  return Rect{
      static_cast<std::int16_t>(in.U16(offset)), static_cast<std::int16_t>(in.U16(offset + 2)),
      static_cast<std::int16_t>(in.U16(offset + 4)), static_cast<std::int16_t>(in.U16(offset + 6))};
}

}  // namespace

ArticleHeader ArticleHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  ArticleHeader header;
  header.Title = in.StoredString(0, kTitleField);
  header.TextLength = in.U16(80);
  const auto reserved = in.Bytes(82, 4);
  std::copy(reserved.begin(), reserved.end(), header.Reserved.begin());
  header.ItemCount = in.U16(86);
  header.LineCount = in.U16(88);
  return header;
}

void ArticleHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  ByteWriter w(out);
  w.StoredString(Title, kTitleField);
  w.U16(TextLength);
  w.Bytes(Reserved);
  w.U16(ItemCount);
  w.U16(LineCount);
}

ArticleItem ArticleItem::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  ArticleItem item;
  item.Kind = in.U8(0);
  item.Area = ReadRect(in, 1);
  item.LinkText = in.StoredString(9, kLinkTextField);
  item.Target = in.U16(212);
  item.PictureOffset = in.I32(214);
  return item;
}

void ArticleItem::AppendTo(std::vector<std::uint8_t>& out) const {
  ByteWriter w(out);
  w.U8(Kind);
  for (std::int16_t v : {Area.ax, Area.ay, Area.bx, Area.by}) w.U16(static_cast<std::uint16_t>(v));
  w.StoredString(LinkText, kLinkTextField);
  w.U16(Target);
  w.I32(PictureOffset);
}

StoredArticle StoredArticle::Parse(std::span<const std::uint8_t> bytes) {
  const ByteReader in(bytes);
  StoredArticle article;
  article.Header =
      ArticleHeader::Parse(in.Bytes(0, ArticleHeader::kBytes).first<ArticleHeader::kBytes>());
  std::size_t offset = ArticleHeader::kBytes;
  for (std::size_t i = 0; i < article.Header.ItemCount; ++i, offset += ArticleItem::kBytes) {
    article.Items.push_back(
        ArticleItem::Parse(in.Bytes(offset, ArticleItem::kBytes).first<ArticleItem::kBytes>()));
  }
  const auto text = in.Bytes(offset, article.Header.TextLength);
  article.Text.assign(text.begin(), text.end());
  // Items may share a picture, and a damaged article may hold thousands of items that all name
  // one large picture: the copies stop at what a sound article can hold (or at the article's own
  // size, when that is larger), and the pictures beyond are left out.
  const std::size_t picture_budget_bytes =
      std::max(bytes.size(), kMaxArticleItems * (IndexedPictureRecord::kHeaderBytes +
                                                 kMaxArticlePicturePixels + kPaletteBytes));
  std::size_t picture_bytes = 0;
  for (const ArticleItem& item : article.Items) {
    std::optional<IndexedPictureRecord> picture;
    if (item.HasPicture() && item.PictureOffset >= 0 &&
        static_cast<std::size_t>(item.PictureOffset) <= bytes.size()) {
      const auto stored = bytes.subspan(static_cast<std::size_t>(item.PictureOffset));
      const ByteReader picture_in(stored);
      const std::size_t record_bytes =
          picture_in.Has(0, IndexedPictureRecord::kHeaderBytes)
              ? IndexedPictureRecord::kHeaderBytes +
                    std::size_t{picture_in.U16(0)} * picture_in.U16(2) + kPaletteBytes
              : 0;
      if (record_bytes <= picture_budget_bytes - picture_bytes) {
        picture = IndexedPictureRecord::Parse(stored);
        if (picture) picture_bytes += picture->Bytes();
      }
    }
    article.Pictures.push_back(std::move(picture));
  }
  return article;
}

std::vector<std::uint8_t> StoredArticle::Serialize() const {
  if (Items.size() > 0xFFFF || Text.size() > 0xFFFF || Pictures.size() > Items.size()) {
    throw std::length_error("article out of its format");
  }
  ArticleHeader header = Header;
  header.TextLength = static_cast<std::uint16_t>(Text.size());
  header.ItemCount = static_cast<std::uint16_t>(Items.size());
  std::vector<std::uint8_t> out;
  header.AppendTo(out);
  std::size_t picture_offset =
      ArticleHeader::kBytes + ArticleItem::kBytes * Items.size() + Text.size();
  std::vector<ArticleItem> items = Items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i < Pictures.size() && Pictures[i]) {
      items[i].PictureOffset = static_cast<std::int32_t>(picture_offset);
      picture_offset += Pictures[i]->Bytes();
    }
    items[i].AppendTo(out);
  }
  out.insert(out.end(), Text.begin(), Text.end());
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
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      line.push_back(static_cast<char>(Text[i]));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace zemrak
