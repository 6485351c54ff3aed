/*
 * Moves little-endian numbers, length-prefixed strings and rectangles in and out of byte buffers
 * by shifting single bytes, so neither the host's byte order nor alignment matters. Reads check
 * their range and end in FailDamagedDataFile when it does not fit, while record writes throw
 * exceptions. ByteWriter grows its vector in call order; RecordWriter and the free Put functions
 * overwrite bytes that must already exist.
 */
#include "format/byte_reader.h"

#include <algorithm>
#include <stdexcept>

#include "runtime/program_exit.h"

namespace zemrak {

// The readers index the bytes as soon as this returns, so they depend on FailDamagedDataFile not
// coming back.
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
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit. FF FF FF FF reads as -1.
  const std::uint32_t value =
      std::uint32_t{bytes_[offset]} | (std::uint32_t{bytes_[offset + 1]} << 8) |
      (std::uint32_t{bytes_[offset + 2]} << 16) | (std::uint32_t{bytes_[offset + 3]} << 24);
  return static_cast<std::int32_t>(value);
}

// Returns a view, not a copy: it is valid only as long as the underlying buffer.
std::span<const std::uint8_t> ByteReader::Bytes(std::size_t offset, std::size_t count) const {
  Require(offset, count);
  return bytes_.subspan(offset, count);
}

std::string ByteReader::StoredString(std::size_t offset, std::size_t field_bytes) const {
  Require(offset, field_bytes);
  // Such a field has no length byte, and field_bytes - 1 below would wrap around.
  if (field_bytes == 0) return {};
  // In an 80-byte field a length byte of 200 is cut to 79.
  const std::size_t length = std::min<std::size_t>(bytes_[offset], field_bytes - 1);
  return std::string(reinterpret_cast<const char*>(bytes_.data() + offset + 1), length);
}

Rect ByteReader::RectAt(std::size_t offset) const {
  Require(offset, 8);
  // Coordinates are signed: the bytes FF FF become -1.
  const auto word = [&](std::size_t i) { return static_cast<std::int16_t>(U16(offset + 2 * i)); };
  return Rect{word(0), word(1), word(2), word(3)};
}

namespace {

// Stores text as a length byte, the characters and zero padding in the whole of `field`.
void EncodeStoredString(std::span<std::uint8_t> field, std::string_view text) {
  // The empty test must come first, since size() - 1 would wrap. The 255 is what one length byte
  // can express: an 80-byte field takes 79 characters, a 300-byte field 255.
  if (field.empty() || text.size() > std::min<std::size_t>(field.size() - 1, 255)) {
    throw std::length_error("stored string longer than its field");
  }
  field[0] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), field.begin() + 1);
  // Clears what an earlier, longer string may have left in the field.
  std::fill(field.begin() + 1 + static_cast<std::ptrdiff_t>(text.size()), field.end(), 0);
}

void RequireField(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t count) {
  // Written as a subtraction because offset + count could overflow; the first test keeps the
  // subtraction from wrapping.
  if (offset > bytes.size() || count > bytes.size() - offset) {
    throw std::out_of_range("field outside the record");
  }
}

}  // namespace

void ByteWriter::U16(std::uint16_t value) {
  out_.push_back(static_cast<std::uint8_t>(value));
  out_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::I32(std::int32_t value) {
  // Low byte first, so -2 is appended as FE FF FF FF.
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    out_.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// The bytes must not be a view into the output vector itself, which may reallocate while
// inserting.
void ByteWriter::Bytes(std::span<const std::uint8_t> bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void ByteWriter::Fill(std::size_t count, std::uint8_t value) {
  out_.insert(out_.end(), count, value);
}

void RecordWriter::Put(Field<std::uint8_t> field, std::uint8_t value) {
  RequireField(record_, field.Offset, 1);
  record_[field.Offset] = value;
}

void RecordWriter::Put(Field<std::uint16_t> field, std::uint16_t value) {
  PutU16(record_, field.Offset, value);
}

void RecordWriter::Put(Field<std::int16_t> field, std::int16_t value) {
  PutU16(record_, field.Offset, static_cast<std::uint16_t>(value));
}

void RecordWriter::Put(Field<std::int32_t> field, std::int32_t value) {
  PutI32(record_, field.Offset, value);
}

void RecordWriter::Put(Field<Rect> field, const Rect& value) {
  // Checks all eight bytes up front, so a field that does not fit throws before any coordinate is
  // written.
  RequireField(record_, field.Offset, 8);
  const std::int16_t words[4] = {value.ax, value.ay, value.bx, value.by};
  for (std::size_t i = 0; i < 4; ++i) {
    PutU16(record_, field.Offset + 2 * i, static_cast<std::uint16_t>(words[i]));
  }
}

void RecordWriter::Put(StringField field, std::string_view text) {
  // Needed before subspan, which does no checking of its own.
  RequireField(record_, field.Offset, field.Bytes);
  EncodeStoredString(record_.subspan(field.Offset, field.Bytes), text);
}

void RecordWriter::Put(BytesField field, std::span<const std::uint8_t> bytes) {
  RequireField(record_, field.Offset, field.Bytes);
  // Unlike a string, a bytes field is neither padded nor cut, so the size must match exactly.
  if (bytes.size() != field.Bytes) throw std::length_error("bytes of another size than the field");
  std::copy(bytes.begin(), bytes.end(),
            record_.begin() + static_cast<std::ptrdiff_t>(field.Offset));
}

// Replaces two bytes in place and never grows the buffer, so space for the number has to be
// reserved beforehand.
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
