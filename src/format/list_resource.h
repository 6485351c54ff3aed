// The stored list resource that the chart view shows: an 80-byte title, a count, and up to 100
// entries of 89 bytes, each a label, a number and a unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zemrak {

struct ChartEntry {
  static constexpr std::size_t kBytes = 89;
  static constexpr std::size_t kLabelField = 81;  // length byte and up to 80 characters
  static constexpr std::size_t kLabelMax = 80;
  static constexpr std::size_t kUnitField = 6;  // length byte and up to 5 characters
  static constexpr std::size_t kUnitMax = 5;

  std::string Label;  // CP866
  std::int16_t Value = 0;
  std::string Unit;  // CP866

  static ChartEntry Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
  bool operator==(const ChartEntry&) const = default;
};

struct ListResource {
  static constexpr std::size_t kTitleField = 80;  // length byte and up to 79 characters
  static constexpr std::size_t kTitleMax = 79;
  static constexpr std::size_t kEntriesOffset = 82;
  static constexpr std::size_t kMaxEntries = 100;

  std::string Title;  // CP866
  std::vector<ChartEntry> Entries;

  // A resource that runs past `bytes` is a damaged data file (ProgramExit).
  static ListResource Parse(std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> Serialize() const;
  bool operator==(const ListResource&) const = default;
};

}  // namespace zemrak
