// Bounds-checked little-endian access to the bytes of the data file, the arena and decompressed
// resources, for reading records and for writing them (the tools and the test fixtures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zemrak {

// Reads numbers and stored strings at offsets of a byte range. A read outside the range means
// the data file is damaged: it ends the program with "Ошибка: файл данных поврежден".
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }

  std::uint8_t U8(std::size_t offset) const;
  std::uint16_t U16(std::size_t offset) const;
  std::int32_t I32(std::size_t offset) const;
  std::span<const std::uint8_t> Bytes(std::size_t offset, std::size_t count) const;
  // A stored string: one length byte, then the characters, in a field of field_bytes bytes.
  // A length byte larger than the field allows is cut to the field.
  std::string StoredString(std::size_t offset, std::size_t field_bytes) const;

 private:
  void Require(std::size_t offset, std::size_t count) const;

  std::span<const std::uint8_t> bytes_;
};

// Appends numbers and stored strings in the same layout.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void U8(std::uint8_t value) { out_.push_back(value); }
  void U16(std::uint16_t value);
  void I32(std::int32_t value);
  void Bytes(std::span<const std::uint8_t> bytes);
  void Fill(std::size_t count, std::uint8_t value = 0);
  // Writes the length byte, the characters and zero padding up to field_bytes; the text must
  // fit the field (field_bytes - 1 characters at most).
  void StoredString(std::string_view text, std::size_t field_bytes);

 private:
  std::vector<std::uint8_t>& out_;
};

// Overwrites numbers in place (offset tables written after what they point to).
void PutU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void PutI32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value);

}  // namespace zemrak
