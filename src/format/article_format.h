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
#include "format/rect.h"

namespace zemrak {

struct ArticleHeader {
  static constexpr std::size_t kBytes = 90;
  static constexpr std::size_t kTitleField = 80;  // length byte and up to 79 characters
  static constexpr std::size_t kTitleMax = 79;

  std::string Title;  // CP866
  std::uint16_t TextLength = 0;
  std::array<std::uint8_t, 4> Reserved{};  // not read by the reader
  std::uint16_t ItemCount = 0;
  std::uint16_t LineCount = 0;

  static ArticleHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

enum ArticleItemKind : std::uint8_t { ItemPicture = 0, ItemLink = 1, ItemPictureLink = 2 };

struct ArticleItem {
  static constexpr std::size_t kBytes = 218;
  static constexpr std::size_t kLinkTextField = 203;  // length byte and up to 202 characters
  static constexpr std::size_t kLinkTextMax = 202;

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

// Limits the reader relies on.
inline constexpr std::size_t kMaxArticleItems = 100;
inline constexpr std::size_t kMaxArticlePicturePixels = 19712;
inline constexpr std::size_t kMaxStoredLineBytes = 255;

// A whole decompressed article.
struct StoredArticle {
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

}  // namespace zemrak
