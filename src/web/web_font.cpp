#include "web/web_font.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zemrak {
namespace {

// Big-endian writing, as every TrueType table is stored.
struct Table {
  std::vector<std::uint8_t> bytes;
  void U8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v >> 8);
    U8(v);
  }
  void I16(int v) { U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
  void U32(std::uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  void Tag(std::string_view tag) { bytes.insert(bytes.end(), tag.begin(), tag.end()); }
  void PutU32At(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
};

std::uint32_t Checksum(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word = word << 8 | (i + k < bytes.size() ? bytes[i + k] : 0);
    }
    sum += word;
  }
  return sum;
}

constexpr int kUnitsPerEm = kGlyphHeight;
constexpr int kDescent = kGlyphHeight - kWebFontAscent;
constexpr int kGlyphCount = 257;  // .notdef, then code 0 to 255

// A rectangle of set pixels in glyph cell coordinates: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct Box {
  int x0, x1, y0, y1;
};

// The glyph's set pixels as disjoint rectangles: the runs of each row, a run merged into the one
// above it where both span the same columns.
std::vector<Box> GlyphBoxes(const Font& font, int code) {
  std::vector<Box> boxes;
  std::vector<std::size_t> open;  // boxes that end at the previous row
  for (int row = 0; row < kGlyphHeight; ++row) {
    const unsigned bits = font[std::size_t(code) * kGlyphHeight + row];
    std::vector<std::size_t> next;
    for (int x = 0; x < kGlyphWidth;) {
      if ((bits & (0x80u >> x)) == 0) {
        ++x;
        continue;
      }
      int end = x;
      while (end < kGlyphWidth && (bits & (0x80u >> end))) ++end;
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t b) {
        return boxes[b].x0 == x && boxes[b].x1 == end;
      });
      if (above != open.end()) {
        boxes[*above].y1 = row + 1;
        next.push_back(*above);
      } else {
        boxes.push_back(Box{x, end, row, row + 1});
        next.push_back(boxes.size() - 1);
      }
      x = end;
    }
    open = next;
  }
  return boxes;
}

struct GlyphData {
  std::vector<std::uint8_t> bytes;
  int points = 0, contours = 0;
  int x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// One simple glyph: a clockwise contour of four on-curve points per rectangle, y upwards from
// the baseline.
GlyphData EncodeGlyph(const std::vector<Box>& boxes) {
  GlyphData glyph;
  if (boxes.empty()) return glyph;
  glyph.contours = static_cast<int>(boxes.size());
  glyph.points = 4 * glyph.contours;
  glyph.x_min = kGlyphWidth;
  glyph.y_min = kWebFontAscent;
  glyph.x_max = 0;
  glyph.y_max = -kDescent;
  std::vector<std::pair<int, int>> points;
  for (const Box& b : boxes) {
    const int top = kWebFontAscent - b.y0, bottom = kWebFontAscent - b.y1;
    points.insert(points.end(), {{b.x0, top}, {b.x1, top}, {b.x1, bottom}, {b.x0, bottom}});
    glyph.x_min = std::min(glyph.x_min, b.x0);
    glyph.x_max = std::max(glyph.x_max, b.x1);
    glyph.y_min = std::min(glyph.y_min, bottom);
    glyph.y_max = std::max(glyph.y_max, top);
  }
  Table t;
  t.I16(glyph.contours);
  t.I16(glyph.x_min);
  t.I16(glyph.y_min);
  t.I16(glyph.x_max);
  t.I16(glyph.y_max);
  for (int c = 0; c < glyph.contours; ++c) t.U16(4 * c + 3);
  t.U16(0);                                           // no instructions
  for (int p = 0; p < glyph.points; ++p) t.U8(0x01);  // on the curve, coordinates as words
  int last = 0;
  for (const auto& [x, y] : points) {
    t.I16(x - last);
    last = x;
  }
  last = 0;
  for (const auto& [x, y] : points) {
    t.I16(y - last);
    last = y;
  }
  glyph.bytes = std::move(t.bytes);
  return glyph;
}

void AppendUtf16(Table& t, std::string_view ascii) {
  for (char c : ascii) t.U16(static_cast<unsigned char>(c));
}

}  // namespace

std::vector<std::uint8_t> WebFontTrueType(const Font& font,
                                          const std::array<char32_t, 256>& characters) {
  std::map<char32_t, int> glyph_of;  // character -> glyph id
  for (int code = 0; code < 256; ++code) {
    if (characters[code] == 0 || characters[code] > 0xFFFF ||
        !glyph_of.emplace(characters[code], code + 1).second) {
      throw std::invalid_argument("the font's characters must be distinct, from 1 to FFFFh");
    }
  }

  // glyf and loca.
  Table glyf, loca;
  int max_points = 0, max_contours = 0;
  int x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  loca.U32(0);  // .notdef, empty
  loca.U32(0);
  for (int code = 0; code < 256; ++code) {
    GlyphData g = EncodeGlyph(GlyphBoxes(font, code));
    glyf.bytes.insert(glyf.bytes.end(), g.bytes.begin(), g.bytes.end());
    while (glyf.bytes.size() % 4) glyf.U8(0);
    loca.U32(static_cast<std::uint32_t>(glyf.bytes.size()));
    max_points = std::max(max_points, g.points);
    max_contours = std::max(max_contours, g.contours);
    if (g.contours > 0) {
      x_min = std::min(x_min, g.x_min);
      x_max = std::max(x_max, g.x_max);
      y_min = std::min(y_min, g.y_min);
      y_max = std::max(y_max, g.y_max);
    }
  }

  Table head;
  head.U32(0x00010000);
  head.U32(0x00010000);  // font revision 1.0
  head.U32(0);           // checksum adjustment, filled in at the end
  head.U32(0x5F0F3CF5);
  head.U16(0x000B);  // baseline at y 0, left side bearing at x 0, whole pixels per em
  head.U16(kUnitsPerEm);
  head.Zeros(16);  // created, modified
  head.I16(x_min);
  head.I16(y_min);
  head.I16(x_max);
  head.I16(y_max);
  head.U16(0);  // mac style
  head.U16(8);  // smallest readable size in pixels
  head.I16(2);
  head.I16(1);  // long offsets in loca
  head.I16(0);

  Table hhea;
  hhea.U32(0x00010000);
  hhea.I16(kWebFontAscent);
  hhea.I16(-kDescent);
  hhea.I16(0);
  hhea.U16(kGlyphWidth);
  hhea.I16(0);                    // min left side bearing
  hhea.I16(kGlyphWidth - x_max);  // min right side bearing
  hhea.I16(x_max);
  hhea.I16(1);
  hhea.I16(0);
  hhea.I16(0);
  hhea.Zeros(8);
  hhea.I16(0);
  hhea.U16(kGlyphCount);

  Table hmtx;
  hmtx.U16(kGlyphWidth);
  hmtx.I16(0);
  for (int code = 0; code < 256; ++code) {
    const auto boxes = GlyphBoxes(font, code);
    int lsb = kGlyphWidth;
    for (const Box& b : boxes) lsb = std::min(lsb, b.x0);
    hmtx.U16(kGlyphWidth);
    hmtx.I16(boxes.empty() ? 0 : lsb);
  }

  Table maxp;
  maxp.U32(0x00010000);
  maxp.U16(kGlyphCount);
  maxp.U16(max_points);
  maxp.U16(max_contours);
  maxp.U16(0);
  maxp.U16(0);
  maxp.U16(2);  // zones
  maxp.Zeros(2 * 8);

  // cmap: one format 4 subtable for Unicode, a segment for every run of characters whose glyphs
  // follow one another.
  std::vector<std::array<int, 3>> segments;  // first, last character, glyph of the first
  for (const auto& [c, g] : glyph_of) {
    if (!segments.empty() && segments.back()[1] + 1 == static_cast<int>(c) &&
        segments.back()[2] + (segments.back()[1] - segments.back()[0]) + 1 == g) {
      segments.back()[1] = static_cast<int>(c);
    } else {
      segments.push_back({static_cast<int>(c), static_cast<int>(c), g});
    }
  }
  segments.push_back({0xFFFF, 0xFFFF, 0});
  const int seg_count = static_cast<int>(segments.size());
  int entry_selector = 0;
  while ((2 << entry_selector) <= seg_count) ++entry_selector;
  const int search_range = 2 << entry_selector;
  Table sub;
  sub.U16(4);
  sub.U16(16 + 8 * seg_count);
  sub.U16(0);
  sub.U16(2 * seg_count);
  sub.U16(search_range);
  sub.U16(entry_selector);
  sub.U16(2 * seg_count - search_range);
  for (const auto& s : segments) sub.U16(s[1]);
  sub.U16(0);
  for (const auto& s : segments) sub.U16(s[0]);
  for (const auto& s : segments) sub.U16(s[0] == 0xFFFF ? 1 : (s[2] - s[0]) & 0xFFFF);
  for (int i = 0; i < seg_count; ++i) sub.U16(0);
  Table cmap;
  cmap.U16(0);
  cmap.U16(1);
  cmap.U16(3);
  cmap.U16(1);
  cmap.U32(12);
  cmap.bytes.insert(cmap.bytes.end(), sub.bytes.begin(), sub.bytes.end());

  Table os2;
  os2.U16(4);
  os2.I16(kGlyphWidth);  // average width
  os2.U16(400);
  os2.U16(5);
  os2.U16(0);                                         // installable
  for (int v : {8, 8, 0, 2, 8, 8, 0, 6}) os2.I16(v);  // sub- and superscript sizes and offsets
  os2.I16(1);                                         // strikeout size
  os2.I16(5);                                         // and position
  os2.I16(0);
  os2.U8(2);  // PANOSE: a text face,
  os2.Zeros(2);
  os2.U8(9);  // monospaced
  os2.Zeros(6);
  os2.U32(0x00000203);  // Latin, Latin-1, Cyrillic
  os2.U32(0);
  os2.U32(0);
  os2.U32(0);
  os2.Tag("ZMRK");
  os2.U16(0x0040);  // regular
  os2.U16(glyph_of.begin()->first);
  os2.U16(std::prev(glyph_of.end())->first);
  os2.I16(kWebFontAscent);
  os2.I16(-kDescent);
  os2.I16(0);
  os2.U16(kWebFontAscent);
  os2.U16(kDescent);
  os2.U32(0x00000004);  // the Cyrillic code page
  os2.U32(0x00020000);  // and the PC's (866)
  os2.I16(7);           // x height
  os2.I16(10);          // cap height
  os2.U16(0);
  os2.U16(0x20);
  os2.U16(1);

  const std::pair<int, std::string_view> names[] = {
      {1, kWebFontFamily},        {2, "Regular"},     {3, "Zemrak 8x16 Regular"},
      {4, "Zemrak 8x16 Regular"}, {5, "Version 1.0"}, {6, "Zemrak8x16-Regular"}};
  Table name;
  name.U16(0);
  name.U16(static_cast<unsigned>(std::size(names)));
  name.U16(6 + 12 * static_cast<unsigned>(std::size(names)));
  Table strings;
  for (const auto& [id, text] : names) {
    name.U16(3);
    name.U16(1);
    name.U16(0x0409);
    name.U16(id);
    name.U16(static_cast<unsigned>(2 * text.size()));
    name.U16(static_cast<unsigned>(strings.bytes.size()));
    AppendUtf16(strings, text);
  }
  name.bytes.insert(name.bytes.end(), strings.bytes.begin(), strings.bytes.end());

  Table post;
  post.U32(0x00030000);
  post.U32(0);
  post.I16(-2);  // underline position
  post.I16(1);
  post.U32(1);  // fixed pitch
  post.Zeros(16);

  // The font file: the table directory, sorted by tag, then the tables on four-byte bounds.
  const std::pair<std::string_view, Table*> tables[] = {
      {"OS/2", &os2},  {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
      {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}, {"name", &name}, {"post", &post}};
  const unsigned count = static_cast<unsigned>(std::size(tables));
  int selector = 0;
  while ((2u << selector) <= count) ++selector;
  Table out;
  out.U32(0x00010000);
  out.U16(count);
  out.U16(16u << selector);
  out.U16(selector);
  out.U16(16 * count - (16u << selector));
  std::size_t offset = 12 + 16 * count;
  std::size_t head_offset = 0;
  for (const auto& [tag, table] : tables) {
    out.Tag(tag);
    out.U32(Checksum(table->bytes));
    out.U32(static_cast<std::uint32_t>(offset));
    out.U32(static_cast<std::uint32_t>(table->bytes.size()));
    if (tag == "head") head_offset = offset;
    offset += (table->bytes.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [tag, table] : tables) {
    out.bytes.insert(out.bytes.end(), table->bytes.begin(), table->bytes.end());
    while (out.bytes.size() % 4) out.U8(0);
  }
  out.PutU32At(head_offset + 8, 0xB1B0AFBAu - Checksum(out.bytes));
  return out.bytes;
}

}  // namespace zemrak
