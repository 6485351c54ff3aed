/*
 * Reads and writes a list resource: title and count first, then the entries back to back at fixed
 * 89-byte steps. The count is not kept as a member; Serialize takes it from the size of Entries.
 */
#include "format/list_resource.h"

#include <stdexcept>
#include <tuple>

#include "format/byte_reader.h"

namespace zemrak {
namespace {

// Shared by Parse and AppendTo, so both directions use the same members and offsets.
constexpr std::tuple kEntryFields{
    FieldOf{&ChartEntry::Label, ChartEntry::Layout::Label},
    FieldOf{&ChartEntry::Value, ChartEntry::Layout::Value},
    FieldOf{&ChartEntry::Unit, ChartEntry::Layout::Unit},
};

}  // namespace

ChartEntry ChartEntry::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  return ParseFields<ChartEntry>(bytes, kEntryFields);
}

void ChartEntry::AppendTo(std::vector<std::uint8_t>& out) const {
  AppendFields(out, *this, kEntryFields);
}

ListResource ListResource::Parse(std::span<const std::uint8_t> bytes) {
  const ByteReader in(bytes);
  ListResource list;
  list.Title = in.Get(Layout::Title);
  // Used as stored; kMaxEntries is not applied here.
  const std::uint16_t count = in.Get(Layout::EntryCount);
  for (std::size_t i = 0; i < count; ++i) {
    // Entry 2 starts at 82 + 89 * 2 = 260.
    const auto entry = in.Bytes(EntryOffset(i), ChartEntry::kBytes);
    list.Entries.push_back(ChartEntry::Parse(entry.first<ChartEntry::kBytes>()));
  }
  return list;
}

std::vector<std::uint8_t> ListResource::Serialize() const {
  // The limit is what the 16-bit count can hold, not the 100 entries the chart view keeps.
  if (Entries.size() > 0xFFFF) throw std::length_error("list out of its format");
  std::vector<std::uint8_t> out;
  out.reserve(kEntriesOffset + ChartEntry::kBytes * Entries.size());
  AppendRecord(out, kEntriesOffset, [&](RecordWriter& w) {
    w.Put(Layout::Title, Title);
    w.Put(Layout::EntryCount, static_cast<std::uint16_t>(Entries.size()));
  });
  for (const ChartEntry& entry : Entries) entry.AppendTo(out);
  return out;
}

}  // namespace zemrak
