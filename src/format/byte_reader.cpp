#include "format/byte_reader.h"

#include <algorithm>
#include <stdexcept>

#include "runtime/program_exit.h"

namespace zemrak {

void ByteReader::Require(std::size_t offset, std::size_t count) const {
  if (!Has(offset, count)) FailDamagedDataFile();
}

std::uint8_t ByteReader::U8(std::size_t offset) const {
  Require(offset, 1);
  return bytes_[offset];
}

std::uint16_t ByteReader::U16(std::size_t offset) const {
  Require(offset, 2);
  return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

std::int32_t ByteReader::I32(std::size_t offset) const {
  Require(offset, 4);
  const std::uint32_t value =
      std::uint32_t{bytes_[offset]} | (std::uint32_t{bytes_[offset + 1]} << 8) |
      (std::uint32_t{bytes_[offset + 2]} << 16) | (std::uint32_t{bytes_[offset + 3]} << 24);
  return static_cast<std::int32_t>(value);
}

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t offset, std::size_t count) const {
  Require(offset, count);
  return bytes_.subspan(offset, count);
}

std::string ByteReader::StoredString(std::size_t offset, std::size_t field_bytes) const {
  Require(offset, field_bytes);
  if (field_bytes == 0) return {};
  const std::size_t length = std::min<std::size_t>(bytes_[offset], field_bytes - 1);
  return std::string(reinterpret_cast<const char*>(bytes_.data() + offset + 1), length);
}

void ByteWriter::U16(std::uint16_t value) {
  out_.push_back(static_cast<std::uint8_t>(value));
  out_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::I32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    out_.push_back(static_cast<std::uint8_t>(bits >> shift));
}

void ByteWriter::Bytes(std::span<const std::uint8_t> bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void ByteWriter::Fill(std::size_t count, std::uint8_t value) {
  out_.insert(out_.end(), count, value);
}

void ByteWriter::StoredString(std::string_view text, std::size_t field_bytes) {
  if (field_bytes == 0 || text.size() > std::min<std::size_t>(field_bytes - 1, 255)) {
    throw std::length_error("stored string longer than its field");
  }
  out_.push_back(static_cast<std::uint8_t>(text.size()));
  out_.insert(out_.end(), text.begin(), text.end());
  Fill(field_bytes - 1 - text.size());
}

namespace {

void RequireField(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t count) {
  if (offset > bytes.size() || count > bytes.size() - offset) {
    throw std::out_of_range("field outside the record");
  }
}

}  // namespace

void PutU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  RequireField(bytes, offset, 2);
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutI32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value) {
  RequireField(bytes, offset, 4);
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace zemrak
