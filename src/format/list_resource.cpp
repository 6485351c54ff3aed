#include "format/list_resource.h"

#include <stdexcept>

#include "format/byte_reader.h"

namespace zemrak {

ChartEntry ChartEntry::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  ChartEntry entry;
  entry.Label = in.StoredString(0, kLabelField);
  entry.Value = static_cast<std::int16_t>(in.U16(81));
  entry.Unit = in.StoredString(83, kUnitField);
  return entry;
}

void ChartEntry::AppendTo(std::vector<std::uint8_t>& out) const {
  ByteWriter w(out);
  w.StoredString(Label, kLabelField);
  w.U16(static_cast<std::uint16_t>(Value));
  w.StoredString(Unit, kUnitField);
}

ListResource ListResource::Parse(std::span<const std::uint8_t> bytes) {
  const ByteReader in(bytes);
  ListResource list;
  list.Title = in.StoredString(0, kTitleField);
  const std::uint16_t count = in.U16(80);
  for (std::size_t i = 0; i < count; ++i) {
    const auto entry = in.Bytes(kEntriesOffset + ChartEntry::kBytes * i, ChartEntry::kBytes);
    list.Entries.push_back(ChartEntry::Parse(entry.first<ChartEntry::kBytes>()));
  }
  return list;
}

std::vector<std::uint8_t> ListResource::Serialize() const {
  if (Entries.size() > 0xFFFF) throw std::length_error("list out of its format");
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.StoredString(Title, kTitleField);
  w.U16(static_cast<std::uint16_t>(Entries.size()));
  for (const ChartEntry& entry : Entries) entry.AppendTo(out);
  return out;
}

}  // namespace zemrak
