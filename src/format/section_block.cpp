#include "format/section_block.h"

#include <stdexcept>

#include "format/byte_reader.h"

namespace zemrak {

SectionItem SectionItem::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  SectionItem item;
  item.Kind = in.U8(0);
  item.Title = in.StoredString(1, kTitleField);
  item.Target = in.U16(82);
  return item;
}

void SectionItem::AppendTo(std::vector<std::uint8_t>& out) const {
  ByteWriter w(out);
  w.U8(Kind);
  w.StoredString(Title, kTitleField);
  w.U16(Target);
}

SectionBlock SectionBlock::Parse(std::span<const std::uint8_t> bytes) {
  const ByteReader in(bytes);
  SectionBlock block;
  const auto header = in.Bytes(0, kHeaderTextBytes);
  block.HeaderText.assign(header.begin(), header.end());
  const std::uint16_t count = in.U16(80);
  block.Items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto item = in.Bytes(kItemsOffset + SectionItem::kBytes * i, SectionItem::kBytes);
    block.Items.push_back(SectionItem::Parse(item.first<SectionItem::kBytes>()));
  }
  return block;
}

void SectionBlock::AppendTo(std::vector<std::uint8_t>& out) const {
  if (HeaderText.size() != kHeaderTextBytes || Items.size() > 0xFFFF) {
    throw std::length_error("section block out of its format");
  }
  ByteWriter w(out);
  w.Bytes(HeaderText);
  w.U16(static_cast<std::uint16_t>(Items.size()));
  for (const SectionItem& item : Items) item.AppendTo(out);
}

}  // namespace zemrak
