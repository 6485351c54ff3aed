// Bounds-checked little-endian access to the bytes of the data file, the arena and decompressed
// resources, for reading records and for writing them (the tools and the test fixtures).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "format/record_field.h"
#include "format/rect.h"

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
  Rect RectAt(std::size_t offset) const;

  // The field of a record's layout table.
  std::uint8_t Get(Field<std::uint8_t> field) const { return U8(field.Offset); }
  std::uint16_t Get(Field<std::uint16_t> field) const { return U16(field.Offset); }
  std::int16_t Get(Field<std::int16_t> field) const {
    return static_cast<std::int16_t>(U16(field.Offset));
  }
  std::int32_t Get(Field<std::int32_t> field) const { return I32(field.Offset); }
  Rect Get(Field<Rect> field) const { return RectAt(field.Offset); }
  std::string Get(StringField field) const { return StoredString(field.Offset, field.Bytes); }
  std::span<const std::uint8_t> Get(BytesField field) const {
    return Bytes(field.Offset, field.Bytes);
  }

 private:
  void Require(std::size_t offset, std::size_t count) const;

  std::span<const std::uint8_t> bytes_;
};

// Appends numbers and bytes one after another (streams whose layout is their order, such as
// FLIC chunks and hand-made test files).
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void U8(std::uint8_t value) { out_.push_back(value); }
  void U16(std::uint16_t value);
  void I32(std::int32_t value);
  void Bytes(std::span<const std::uint8_t> bytes);
  void Fill(std::size_t count, std::uint8_t value = 0);

 private:
  std::vector<std::uint8_t>& out_;
};

// Writes the fields of one fixed-size record at the offsets of its layout table, whatever the
// order of the calls. A field outside the record, a string longer than its field or bytes of
// another size than the field's are a fault of the caller (std::logic_error).
class RecordWriter {
 public:
  explicit RecordWriter(std::span<std::uint8_t> record) : record_(record) {}

  void Put(Field<std::uint8_t> field, std::uint8_t value);
  void Put(Field<std::uint16_t> field, std::uint16_t value);
  void Put(Field<std::int16_t> field, std::int16_t value);
  void Put(Field<std::int32_t> field, std::int32_t value);
  void Put(Field<Rect> field, const Rect& value);
  void Put(StringField field, std::string_view text);
  void Put(BytesField field, std::span<const std::uint8_t> bytes);

 private:
  std::span<std::uint8_t> record_;
};

// Appends a zeroed record of record_bytes to out and lets `fill` write its fields.
template <typename Fill>
void AppendRecord(std::vector<std::uint8_t>& out, std::size_t record_bytes, Fill fill) {
  const std::size_t start = out.size();
  out.resize(start + record_bytes, 0);
  RecordWriter writer(std::span<std::uint8_t>(out).subspan(start, record_bytes));
  fill(writer);
}

// One row of a record's table: the member of the record that a field of its layout holds. A
// record lists its rows once, and its Parse and its writer both go through that list.
template <typename Record, typename Member, typename F>
struct FieldOf {
  Member Record::*member;
  F field;
};
template <typename Record, typename Member, typename F>
FieldOf(Member Record::*, F) -> FieldOf<Record, Member, F>;

template <typename Record, typename... Rows>
void ReadFields(const ByteReader& in, Record& record, const std::tuple<Rows...>& rows) {
  const auto read = [&](const auto& row) {
    auto& member = record.*row.member;
    const auto value = in.Get(row.field);
    if constexpr (requires { member.assign(value.begin(), value.end()); }) {
      member.assign(value.begin(), value.end());
    } else if constexpr (requires { member.fill(0); }) {
      std::copy_n(value.begin(), std::min(value.size(), member.size()), member.begin());
    } else {
      member = value;
    }
  };
  std::apply([&](const auto&... row) { (read(row), ...); }, rows);
}

template <typename Record, typename... Rows>
void WriteFields(RecordWriter& out, const Record& record, const std::tuple<Rows...>& rows) {
  std::apply([&](const auto&... row) { (out.Put(row.field, record.*row.member), ...); }, rows);
}

// A fixed-size record read from its bytes, or appended to out, through its table of rows.
template <typename Record, typename Rows>
Record ParseFields(std::span<const std::uint8_t> bytes, const Rows& rows) {
  Record record;
  ReadFields(ByteReader(bytes), record, rows);
  return record;
}

template <typename Record, typename Rows>
void AppendFields(std::vector<std::uint8_t>& out, const Record& record, const Rows& rows) {
  AppendRecord(out, Record::kBytes, [&](RecordWriter& w) { WriteFields(w, record, rows); });
}

// Overwrites numbers in place (offset tables written after what they point to).
void PutU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void PutI32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value);

}  // namespace zemrak
