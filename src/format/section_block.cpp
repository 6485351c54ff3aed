/*
 * Converts section blocks between their stored bytes and structs. One field table serves an item
 * in both directions, while the block's own header goes through its Layout, with the items back to
 * back behind it.
 */
#include "format/section_block.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "format/byte_reader.h"

namespace zemrak {
namespace {

constexpr std::tuple kItemFields{
    FieldOf{&SectionItem::Kind, SectionItem::Layout::Kind},
    FieldOf{&SectionItem::Title, SectionItem::Layout::Title},
    FieldOf{&SectionItem::Target, SectionItem::Layout::Target},
};

}  // namespace

SectionItem SectionItem::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  return ParseFields<SectionItem>(bytes, kItemFields);
}

void SectionItem::AppendTo(std::vector<std::uint8_t>& out) const {
  AppendFields(out, *this, kItemFields);
}

SectionBlock::Head SectionBlock::ParseHead(std::span<const std::uint8_t, kItemsOffset> bytes) {
  const ByteReader in(bytes);
  Head head;
  const auto header = in.Get(Layout::HeaderText);
  std::copy(header.begin(), header.end(), head.HeaderText.begin());
  head.ItemCount = in.Get(Layout::ItemCount);
  return head;
}

SectionBlock SectionBlock::Parse(std::span<const std::uint8_t> bytes) {
  const ByteReader in(bytes);
  SectionBlock block;
  const auto header = in.Get(Layout::HeaderText);
  block.HeaderText.assign(header.begin(), header.end());
  const std::uint16_t count = in.Get(Layout::ItemCount);
  // The count is a 16-bit word, so even a damaged block reserves room for at most 65,535 items
  // before their bytes are looked at.
  block.Items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Item 2, for instance, starts at 82 + 2 * 84 = 250.
    const auto item = in.Bytes(ItemOffset(i), SectionItem::kBytes);
    block.Items.push_back(SectionItem::Parse(item.first<SectionItem::kBytes>()));
  }
  return block;
}

void SectionBlock::AppendTo(std::vector<std::uint8_t>& out) const {
  // Checked before anything is appended, so a block refused here leaves the output as it was; the
  // limit also keeps the cast of the count below from truncating.
  if (HeaderText.size() != kHeaderTextBytes || Items.size() > 0xFFFF) {
    throw std::length_error("section block out of its format");
  }
  AppendRecord(out, kItemsOffset, [&](RecordWriter& w) {
    w.Put(Layout::HeaderText, HeaderText);
    w.Put(Layout::ItemCount, static_cast<std::uint16_t>(Items.size()));
  });
  for (const SectionItem& item : Items) item.AppendTo(out);
}

}  // namespace zemrak
