// A section block of the data file: the contents list of one section (or of the cover), stored
// uncompressed: an 80-byte header text, a count, and that many 84-byte items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zemrak {

// What a section item opens.
enum class SectionItemKind : std::uint8_t { Article = 1, Section = 2, List = 3 };

struct SectionItem {
  static constexpr std::size_t kBytes = 84;
  static constexpr std::size_t kTitleField = 81;  // length byte and up to 80 characters
  static constexpr std::size_t kTitleMax = 80;

  std::uint8_t Kind = 0;  // a SectionItemKind, or another value the section view treats itself
  std::string Title;      // CP866
  std::uint16_t Target = 0;

  static SectionItem Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

struct SectionBlock {
  static constexpr std::size_t kHeaderTextBytes = 80;
  static constexpr std::size_t kItemsOffset = 82;

  std::vector<std::uint8_t> HeaderText = std::vector<std::uint8_t>(kHeaderTextBytes, 0);
  std::vector<SectionItem> Items;

  std::size_t Bytes() const { return kItemsOffset + SectionItem::kBytes * Items.size(); }
  // Parses a whole block; a block that runs past `bytes` is a damaged data file.
  static SectionBlock Parse(std::span<const std::uint8_t> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

}  // namespace zemrak
