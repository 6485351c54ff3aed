// Build-time generator of the reader's 8 x 16 font: reads a gzip'd PC Screen Font (version 1 or
// 2) with a Unicode table, picks for every code of the reader's repertoire the glyph of its
// Unicode character, and writes the 4096-byte Font8x16 table as a C++ source. A character the
// console font lacks is an error, so the build fails instead of shipping a wrong glyph.
//
// Usage: font_generator <font.psf.gz> <output.cpp>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "display/font_repertoire.h"

namespace {

bool ReadGzip(const char* path, std::vector<std::uint8_t>& bytes) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return false;
  std::uint8_t buffer[16384];
  int count;
  while ((count = gzread(file, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  const bool ok = count == 0;
  gzclose(file);
  return ok;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

struct Font {
  std::size_t glyph_count = 0;
  std::size_t glyph_bytes = 0;
  std::size_t glyphs_at = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::map<char32_t, std::size_t> glyph_of;  // first glyph that lists the character
};

// Decodes one UTF-8 character at `at`; false on malformed input.
bool DecodeUtf8(const std::vector<std::uint8_t>& b, std::size_t& at, std::size_t end,
                char32_t& out) {
  const std::uint8_t lead = b[at];
  int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || at + extra >= end) return false;
  out = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) out = out << 6 | (b[at + i] & 0x3F);
  at += 1 + extra;
  return true;
}

bool ParsePsf(const std::vector<std::uint8_t>& b, Font& font, std::string& error) {
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    const std::uint8_t mode = b[2];
    font.glyph_count = (mode & 0x01) ? 512 : 256;
    font.height = b[3];
    font.width = 8;
    font.glyph_bytes = font.height;
    font.glyphs_at = 4;
    if (!(mode & 0x02)) return error = "the font has no Unicode table", false;
    std::size_t at = font.glyphs_at + font.glyph_count * font.glyph_bytes;
    for (std::size_t glyph = 0; glyph < font.glyph_count; ++glyph) {
      bool in_sequence = false;
      for (;;) {
        if (at + 2 > b.size()) return error = "the Unicode table is cut short", false;
        const std::uint16_t value = static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
        at += 2;
        if (value == 0xFFFF) break;
        if (value == 0xFFFE) in_sequence = true;
        if (!in_sequence) font.glyph_of.emplace(char32_t(value), glyph);
      }
    }
    return true;
  }
  if (b.size() >= 32 && Le32(b, 0) == 0x864AB572) {
    font.glyphs_at = Le32(b, 8);
    const std::uint32_t flags = Le32(b, 12);
    font.glyph_count = Le32(b, 16);
    font.glyph_bytes = Le32(b, 20);
    font.height = Le32(b, 24);
    font.width = Le32(b, 28);
    if (!(flags & 0x01)) return error = "the font has no Unicode table", false;
    std::size_t at = font.glyphs_at + font.glyph_count * font.glyph_bytes;
    for (std::size_t glyph = 0; glyph < font.glyph_count; ++glyph) {
      bool in_sequence = false;
      for (;;) {
        if (at >= b.size()) return error = "the Unicode table is cut short", false;
        if (b[at] == 0xFF) {
          ++at;
          break;
        }
        if (b[at] == 0xFE) {
          in_sequence = true;
          ++at;
          continue;
        }
        char32_t character;
        if (!DecodeUtf8(b, at, b.size(), character)) return error = "bad UTF-8 in the table", false;
        if (!in_sequence) font.glyph_of.emplace(character, glyph);
      }
    }
    return true;
  }
  return error = "not a PC Screen Font", false;
}

// Some console fonts list the PC pointer triangles of codes 10h and 11h only under the code points
// of the other pair of triangles; the glyph is the same.
char32_t Alternate(char32_t character) {
  switch (character) {
    case 0x25BA:
      return 0x25B6;  // black right-pointing pointer -> triangle
    case 0x25C4:
      return 0x25C0;  // black left-pointing pointer -> triangle
    default:
      return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: font_generator <font.psf.gz> <output.cpp>\n");
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadGzip(argv[1], bytes)) {
    std::fprintf(stderr, "font_generator: cannot read %s\n", argv[1]);
    return 1;
  }
  Font font;
  std::string error;
  if (!ParsePsf(bytes, font, error)) {
    std::fprintf(stderr, "font_generator: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (font.width != 8 || font.height != 16 || font.glyph_bytes != 16 ||
      font.glyphs_at + font.glyph_count * font.glyph_bytes > bytes.size()) {
    std::fprintf(stderr, "font_generator: %s is not an 8 x 16 font\n", argv[1]);
    return 1;
  }

  std::uint8_t table[256][16] = {};
  bool missing = false;
  for (int code = 0; code < 256; ++code) {
    const char32_t character = zemrak::kFontRepertoire[code];
    if (character == 0) continue;  // a blank glyph
    auto found = font.glyph_of.find(character);
    if (found == font.glyph_of.end() && Alternate(character) != 0) {
      found = font.glyph_of.find(Alternate(character));
    }
    if (found == font.glyph_of.end()) {
      std::fprintf(stderr, "font_generator: %s has no glyph for U+%04X (code %02Xh)\n", argv[1],
                   unsigned(character), code);
      missing = true;
      continue;
    }
    const std::size_t at = font.glyphs_at + found->second * font.glyph_bytes;
    for (int row = 0; row < 16; ++row) table[code][row] = bytes[at + row];
  }
  if (missing) return 1;

  std::ofstream out(argv[2], std::ios::binary);
  out << "// Generated at build time from the console font " << argv[1] << "; do not edit.\n"
      << "#include \"format/font8x16.h\"\n\nnamespace zemrak {\n\n"
      << "const Font Font8x16 = {\n";
  char line[128];
  for (int code = 0; code < 256; ++code) {
    out << "   ";
    for (int row = 0; row < 16; ++row) {
      std::snprintf(line, sizeof line, " 0x%02X,", table[code][row]);
      out << line;
    }
    std::snprintf(line, sizeof line, "  // %02Xh U+%04X\n", code,
                  unsigned(zemrak::kFontRepertoire[code]));
    out << line;
  }
  out << "};\n\n}  // namespace zemrak\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "font_generator: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
