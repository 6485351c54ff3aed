// The stored article, as it lies decompressed in the arena: a 90-byte header, up to 100 placed
// items (pictures and links) of 218 bytes, the text, and the items' pictures behind it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/indexed_picture_record.h"
#include "format/record_field.h"
#include "format/rect.h"

namespace zemrak {

struct ArticleHeader {
  struct Layout {
    static constexpr StringField Title{0, 80};  // length byte and up to 79 characters
    static constexpr Field<std::uint16_t> TextLength{80};
    static constexpr BytesField Reserved{82, 4};
    static constexpr Field<std::uint16_t> ItemCount{86};
    static constexpr Field<std::uint16_t> LineCount{88};
  };
  static constexpr std::size_t kBytes = 90;
  static constexpr std::size_t kTitleField = Layout::Title.Bytes;
  static constexpr std::size_t kTitleMax = kTitleField - 1;

  std::string Title;  // CP866
  std::uint16_t TextLength = 0;
  std::array<std::uint8_t, 4> Reserved{};  // not read by the reader
  std::uint16_t ItemCount = 0;
  std::uint16_t LineCount = 0;

  static ArticleHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

static_assert(FieldsFill(ArticleHeader::kBytes, ArticleHeader::Layout::Title,
                         ArticleHeader::Layout::TextLength, ArticleHeader::Layout::Reserved,
                         ArticleHeader::Layout::ItemCount, ArticleHeader::Layout::LineCount));

enum ArticleItemKind : std::uint8_t { ItemPicture = 0, ItemLink = 1, ItemPictureLink = 2 };

struct ArticleItem {
  struct Layout {
    static constexpr Field<std::uint8_t> Kind{0};
    static constexpr Field<Rect> Area{1};
    static constexpr StringField LinkText{9, 203};  // length byte and up to 202 characters
    static constexpr Field<std::uint16_t> Target{212};
    static constexpr Field<std::int32_t> PictureOffset{214};
  };
  static constexpr std::size_t kBytes = 218;
  static constexpr std::size_t kLinkTextField = Layout::LinkText.Bytes;
  static constexpr std::size_t kLinkTextMax = kLinkTextField - 1;

  std::uint8_t Kind = ItemPicture;
  Rect Area;             // page coordinates
  std::string LinkText;  // CP866
  std::uint16_t Target = 0;
  std::int32_t PictureOffset = 0;  // from the start of the decompressed article

  bool HasPicture() const { return Kind == ItemPicture || Kind == ItemPictureLink; }
  bool IsLink() const { return Kind == ItemLink || Kind == ItemPictureLink; }

  static ArticleItem Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

static_assert(FieldsFill(ArticleItem::kBytes, ArticleItem::Layout::Kind, ArticleItem::Layout::Area,
                         ArticleItem::Layout::LinkText, ArticleItem::Layout::Target,
                         ArticleItem::Layout::PictureOffset));

// Limits the reader relies on: its item array, the buffer an item's picture is read into, the
// longest line it draws, and the columns of the full-screen page and of the information panel.
inline constexpr std::size_t kMaxArticleItems = 100;
inline constexpr std::size_t kMaxArticlePicturePixels = 19712;
inline constexpr std::size_t kMaxStoredLineBytes = 255;
inline constexpr int kArticleColumns = 80;
inline constexpr int kInfoArticleColumns = 30;

// A whole decompressed article: the header, the items one after another, the text.
struct StoredArticle {
  static constexpr std::size_t ItemOffset(std::size_t i) {  // item i counted from 0
    return ArticleHeader::kBytes + ArticleItem::kBytes * i;
  }

  ArticleHeader Header;
  std::vector<ArticleItem> Items;
  std::vector<std::uint8_t> Text;
  // The picture of each item (same index as Items): nothing for links, and nothing when the
  // picture does not lie within the article's bytes.
  std::vector<std::optional<IndexedPictureRecord>> Pictures;

  // Parses header, items and text; a structure that runs past `bytes` is a damaged data file
  // (ProgramExit). Pictures that cannot be read are left out, not fatal, and so are those that
  // would take the pictures' copies past the larger of 100 full-sized pictures and the article.
  static StoredArticle Parse(std::span<const std::uint8_t> bytes);

  // Writes the article: TextLength and ItemCount come from Text and Items, and every item with a
  // picture gets it stored after the text, its PictureOffset set. The header's LineCount and
  // Title are taken as they are.
  std::vector<std::uint8_t> Serialize() const;

  // The text's lines as the reader finds them: split at CR, a following LF dropped.
  std::vector<std::string> Lines() const;
};

// An article as the article view shows it, from the bytes its decompression delivered, however
// few: what the header claims beyond them (fields, items) reads as 0, and the text is cut where
// they end. The pictures stay where they lie; the view reads each as it draws it.
struct ShownArticle {
  ArticleHeader Header;
  std::vector<ArticleItem> Items;
  std::string Text;

  // How many of the article's bytes Parse reads (its header, items and text), from its first
  // bytes (the header, or fewer when fewer were delivered); nothing when the header names more
  // items than the view holds, a damaged data file.
  static std::optional<std::size_t> Extent(std::span<const std::uint8_t> start);
  // The article from its delivered bytes, of which it reads at most Extent; nothing for more
  // items than the view holds.
  static std::optional<ShownArticle> Parse(std::span<const std::uint8_t> delivered);
};

}  // namespace zemrak
