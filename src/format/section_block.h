// A section block of the data file: the contents list of one section (or of the cover), stored
// uncompressed: an 80-byte header text, a count, and that many 84-byte items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/record_field.h"

namespace zemrak {

// The section view keeps at most this many entries of a block; more mean a damaged data file.
inline constexpr std::size_t kMaxSectionEntries = 400;

// What a section item's kind byte means: a heading is shown but cannot be chosen, the next three
// open what the target word numbers. An item of any other kind is shown and can be chosen, but
// opens nothing.
enum class SectionItemKind : std::uint8_t { Heading = 0, Article = 1, Section = 2, List = 3 };

constexpr bool IsSectionHeading(std::uint8_t kind) {
  return kind == static_cast<std::uint8_t>(SectionItemKind::Heading);
}
// Whether an item of this kind opens an article, a section or a list.
constexpr bool SectionItemOpens(std::uint8_t kind) {
  return kind >= static_cast<std::uint8_t>(SectionItemKind::Article) &&
         kind <= static_cast<std::uint8_t>(SectionItemKind::List);
}

struct SectionItem {
  struct Layout {
    static constexpr Field<std::uint8_t> Kind{0};
    static constexpr StringField Title{1, 81};  // length byte and up to 80 characters
    static constexpr Field<std::uint16_t> Target{82};
  };
  static constexpr std::size_t kBytes = 84;
  static constexpr std::size_t kTitleField = Layout::Title.Bytes;
  static constexpr std::size_t kTitleMax = kTitleField - 1;

  std::uint8_t Kind = 0;  // a SectionItemKind, or another value the section view treats itself
  std::string Title;      // CP866
  std::uint16_t Target = 0;

  static SectionItem Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

static_assert(FieldsFill(SectionItem::kBytes, SectionItem::Layout::Kind, SectionItem::Layout::Title,
                         SectionItem::Layout::Target));

struct SectionBlock {
  struct Layout {
    static constexpr BytesField HeaderText{0, 80};
    static constexpr Field<std::uint16_t> ItemCount{80};
  };
  static constexpr std::size_t kHeaderTextBytes = Layout::HeaderText.Bytes;
  static constexpr std::size_t kItemsOffset = 82;  // item i (from 0) at ItemOffset(i)
  static constexpr std::size_t ItemOffset(std::size_t i) {
    return kItemsOffset + SectionItem::kBytes * i;
  }

  std::vector<std::uint8_t> HeaderText = std::vector<std::uint8_t>(kHeaderTextBytes, 0);
  std::vector<SectionItem> Items;

  // What lies before the items: the header text and the count of the items, for a reader that
  // takes the items one by one after it.
  struct Head {
    std::array<std::uint8_t, kHeaderTextBytes> HeaderText{};
    std::uint16_t ItemCount = 0;
  };
  static Head ParseHead(std::span<const std::uint8_t, kItemsOffset> bytes);

  std::size_t Bytes() const { return ItemOffset(Items.size()); }
  // Parses a whole block; a block that runs past `bytes` is a damaged data file.
  static SectionBlock Parse(std::span<const std::uint8_t> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

static_assert(FieldsFill(SectionBlock::kItemsOffset, SectionBlock::Layout::HeaderText,
                         SectionBlock::Layout::ItemCount));

}  // namespace zemrak
