// Where the fields of a fixed-size record of the data file lie. Each record writes its layout down
// once, as a table of these; its Parse reads and its AppendTo writes through that same table, and a
// static_assert checks that the fields follow one another without gap or overlap up to the
// record's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "format/rect.h"

namespace zemrak {

// A little-endian number (or a Rect: four 16-bit signed words) at an offset of its record.
template <typename T>
struct Field {
  std::size_t Offset;
};

// A stored string: one length byte, then the characters, in a field of Bytes bytes.
struct StringField {
  std::size_t Offset;
  std::size_t Bytes;
};

// Bytes kept as they are stored.
struct BytesField {
  std::size_t Offset;
  std::size_t Bytes;
};

template <typename T>
constexpr std::size_t FieldBytes(Field<T>) {
  static_assert(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
                    std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t> ||
                    std::is_same_v<T, Rect>,
                "no stored form for this field type");
  return std::is_same_v<T, Rect> ? 8 : sizeof(T);
}
constexpr std::size_t FieldBytes(StringField field) { return field.Bytes; }
constexpr std::size_t FieldBytes(BytesField field) { return field.Bytes; }

template <typename F>
constexpr std::size_t FieldEnd(F field) {
  return field.Offset + FieldBytes(field);
}

// True when the fields, in the order given, start at 0, each where the one before ends, and the
// last ends at record_bytes.
template <typename... F>
constexpr bool FieldsFill(std::size_t record_bytes, F... fields) {
  std::size_t end = 0;
  bool in_order = true;
  ((in_order = in_order && fields.Offset == end, end = FieldEnd(fields)), ...);
  return in_order && end == record_bytes;
}

}  // namespace zemrak
