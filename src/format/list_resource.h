// The stored list resource that the chart view shows: an 80-byte title, a count, and up to 100
// entries of 89 bytes, each a label, a number and a unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/record_field.h"

namespace zemrak {

struct ChartEntry {
  struct Layout {
    static constexpr StringField Label{0, 81};  // length byte and up to 80 characters
    static constexpr Field<std::int16_t> Value{81};
    static constexpr StringField Unit{83, 6};  // length byte and up to 5 characters
  };
  static constexpr std::size_t kBytes = 89;
  static constexpr std::size_t kLabelField = Layout::Label.Bytes;
  static constexpr std::size_t kLabelMax = kLabelField - 1;
  static constexpr std::size_t kUnitField = Layout::Unit.Bytes;
  static constexpr std::size_t kUnitMax = kUnitField - 1;

  std::string Label;  // CP866
  std::int16_t Value = 0;
  std::string Unit;  // CP866

  static ChartEntry Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
  bool operator==(const ChartEntry&) const = default;
};

static_assert(FieldsFill(ChartEntry::kBytes, ChartEntry::Layout::Label, ChartEntry::Layout::Value,
                         ChartEntry::Layout::Unit));

struct ListResource {
  struct Layout {
    static constexpr StringField Title{0, 80};  // length byte and up to 79 characters
    static constexpr Field<std::uint16_t> EntryCount{80};
  };
  static constexpr std::size_t kTitleField = Layout::Title.Bytes;
  static constexpr std::size_t kTitleMax = kTitleField - 1;
  static constexpr std::size_t kEntriesOffset = 82;  // entry i (from 0) at EntryOffset(i)
  static constexpr std::size_t EntryOffset(std::size_t i) {
    return kEntriesOffset + ChartEntry::kBytes * i;
  }
  // The chart view keeps at most this many entries.
  static constexpr std::size_t kMaxEntries = 100;

  std::string Title;  // CP866
  std::vector<ChartEntry> Entries;

  // A resource that runs past `bytes` is a damaged data file (ProgramExit).
  static ListResource Parse(std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> Serialize() const;
  bool operator==(const ListResource&) const = default;
};

static_assert(FieldsFill(ListResource::kEntriesOffset, ListResource::Layout::Title,
                         ListResource::Layout::EntryCount));

}  // namespace zemrak
