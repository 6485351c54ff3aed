/*
 * Runs an outside library's implode and explode on bytes in memory, and makes sample data that a
 * seed repeats exactly. For a run, the library pulls its input through ReadIo and hands its output
 * to WriteIo; both find their place in an Io on the caller's stack, so runs share no state. A
 * failed implode ends the program, while an explode error goes back to the caller. The samples are
 * text in code page 866, a picture with its palette, and random bytes.
 */
#include "oracle/storm_oracle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string_view>

// The library's classic C entry points. Its own header is not used: only these two functions are
// needed, with these signatures.
extern "C" {
// C linkage matches by name alone: a parameter list that differed from the library's would still
// link, and go wrong only when called.
unsigned int implode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf,
                     void* param, unsigned int* type, unsigned int* dsize);
unsigned int explode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf,
                     void* param);
}

namespace zemrak::oracle {
namespace {

// Work area sizes. The library asks for 36,312 and 12,596 bytes, but on a 64-bit build its
// explode was seen writing up to byte 12,644 (its state holds pointers), so both get room to
// spare.
constexpr std::size_t kImplodeWorkBytes = 36312 + 4096;
constexpr std::size_t kExplodeWorkBytes = 12596 + 4096;

// What the library's input and output routines work on: the input bytes, and either a vector to
// append to or a fixed buffer to fill.
struct Io {
  // The spans and the vector belong to the caller and must outlive the library call.
  std::span<const std::uint8_t> in;
  std::size_t in_pos = 0;
  // When this is null, the output goes to out_buffer instead.
  std::vector<std::uint8_t>* out_vector = nullptr;
  std::span<std::uint8_t> out_buffer = {};
  std::size_t written = 0;
};

// Gives at most what is left of the input; a count of 0 tells the library that the input has
// ended. in_pos never passes the end, so the subtraction cannot wrap.
unsigned int ReadIo(char* buf, unsigned int* size, void* param) {
  Io& io = *static_cast<Io*>(param);
  const std::size_t count = std::min<std::size_t>(*size, io.in.size() - io.in_pos);
  // An empty span may have a null pointer, which memcpy must not be given even for 0 bytes.
  if (count > 0) std::memcpy(buf, io.in.data() + io.in_pos, count);
  io.in_pos += count;
  return static_cast<unsigned int>(count);
}

void WriteIo(char* buf, unsigned int* size, void* param) {
  Io& io = *static_cast<Io*>(param);
  if (io.out_vector != nullptr) {
    io.out_vector->insert(io.out_vector->end(), buf, buf + *size);
  } else {
    const std::size_t count = std::min<std::size_t>(*size, io.out_buffer.size() - io.written);
    if (count > 0) std::memcpy(io.out_buffer.data() + io.written, buf, count);
  }
  io.written += *size;
}

}  // namespace

std::vector<std::uint8_t> OracleImplode(std::span<const std::uint8_t> data,
                                        ImplodeLiterals literals, unsigned dictionary_bytes) {
  std::vector<char> work(kImplodeWorkBytes);
  std::vector<std::uint8_t> stream;
  Io io{.in = data, .out_vector = &stream};
  // The library takes the literal mode and the dictionary size by pointer, so both need variables
  // of their own.
  unsigned int type = literals == ImplodeLiterals::Ascii ? 1 : 0;
  unsigned int dsize = dictionary_bytes;
  const unsigned int error = implode(ReadIo, WriteIo, work.data(), &io, &type, &dsize);
  if (error != 0) {
    std::fprintf(stderr, "oracle implode failed with code %u\n", error);
    std::abort();
  }
  return stream;
}

// On an error, the bytes written before it stay in the result beside the code.
OracleExplodeResult OracleExplode(std::span<const std::uint8_t> stream) {
  std::vector<char> work(kExplodeWorkBytes);
  OracleExplodeResult result;
  Io io{.in = stream, .out_vector = &result.bytes};
  result.error = explode(ReadIo, WriteIo, work.data(), &io);
  return result;
}

unsigned OracleExplodeInto(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out,
                           std::size_t& written) {
  std::vector<char> work(kExplodeWorkBytes);
  Io io{.in = stream, .out_buffer = out};
  const unsigned int error = explode(ReadIo, WriteIo, work.data(), &io);
  written = io.written;
  return error;
}

namespace {

// Code page 866 bytes of a text in UTF-8 made of ASCII and the Russian alphabet.
std::vector<std::uint8_t> ToCp866(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    // Each character beyond ASCII must be two bytes long, and the second is consumed here. For ж,
    // D0 B6 gives 0x436, which becomes 0xA6 below.
    const auto trail = static_cast<unsigned char>(utf8[++i]);
    const unsigned code_point = ((lead & 0x1Fu) << 6) | (trail & 0x3Fu);
    // Ё and ё lie outside the unbroken run from А to я in Unicode, so they are taken out before
    // the ranges are tried.
    if (code_point == 0x401) {
      out.push_back(0xF0);  // Ё
    } else if (code_point == 0x451) {
      out.push_back(0xF1);  // ё
    } else if (code_point >= 0x410 && code_point < 0x440) {
      out.push_back(static_cast<std::uint8_t>(0x80 + code_point - 0x410));  // А..п
    } else {
      out.push_back(static_cast<std::uint8_t>(0xE0 + code_point - 0x440));  // р..я
    }
  }
  return out;
}

// The small letters lie in two blocks, hence two distances: а is 0xA0 and goes to 0x80, р is 0xE0
// and goes to 0x90. Other bytes come back unchanged, Latin letters included.
std::uint8_t UpperCp866(std::uint8_t letter) {
  if (letter >= 0xA0 && letter <= 0xAF) return static_cast<std::uint8_t>(letter - 0x20);
  if (letter >= 0xE0 && letter <= 0xEF) return static_cast<std::uint8_t>(letter - 0x50);
  if (letter == 0xF1) return 0xF0;
  return letter;
}

}  // namespace

std::vector<std::uint8_t> SampleCp866Text(std::size_t bytes, std::uint32_t seed) {
  // Frequent words first: the pick below favours the start of the list.
  static constexpr std::string_view kVocabulary =
      "и в не на что он с как это по но они мы весь "
      "год время человек дело жизнь день рука "
      "работа слово место вопрос дом сторона "
      "страна мир случай голова ребёнок сила "
      "конец вид система часть город журнал номер "
      "читатель статья программа компьютер экран "
      "музыка редакция письмо ещё новый первый "
      "большой хороший последний русский всегда";
  std::vector<std::vector<std::uint8_t>> words;
  for (std::size_t start = 0; start < kVocabulary.size();) {
    // After the last word find returns npos, which min cuts to the length; start then passes the
    // end and the loop stops. Single blanks between the words keep every word non-empty, as
    // word[0] below requires.
    const std::size_t end = std::min(kVocabulary.find(' ', start), kVocabulary.size());
    words.push_back(ToCp866(kVocabulary.substr(start, end - start)));
    start = end + 1;
  }
  const std::size_t word_count = words.size();

  std::mt19937 random(seed);
  std::vector<std::uint8_t> text;
  std::vector<std::uint8_t> line;
  bool sentence_start = true;
  unsigned sentences_left = 3 + random() % 5;
  auto end_line = [&]() {
    text.insert(text.end(), line.begin(), line.end());
    text.push_back('\r');
    text.push_back('\n');
    line.clear();
  };
  while (text.size() < bytes) {
    // The product of two picks leans towards 0. With 56 words, 28 and 28 give 14, and the largest
    // pair, 55 and 55, gives 54, so the index stays in range.
    const std::size_t pick = (random() % word_count) * (random() % word_count) / word_count;
    std::vector<std::uint8_t> word = words[pick];
    if (sentence_start) word[0] = UpperCp866(word[0]);
    sentence_start = false;
    const unsigned punctuation = random() % 12;
    if (punctuation == 0) {
      word.push_back(',');
    } else if (punctuation == 1) {
      word.push_back('.');
      sentence_start = true;
    }
    // The limit of 72 leaves out the line end: 66 characters, a blank and a word of 5 still fit, a
    // word of 6 starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > 72) end_line();
    if (!line.empty()) line.push_back(' ');
    line.insert(line.end(), word.begin(), word.end());
    // The counter goes down only at a full stop; at 0 the paragraph closes with an empty line.
    if (sentence_start && --sentences_left == 0) {
      end_line();
      text.push_back('\r');
      text.push_back('\n');
      sentences_left = 3 + random() % 5;
    }
  }
  // The loop stops only at or past the wanted size, so this cuts and never pads. The cut may fall
  // inside a word or a line end.
  text.resize(bytes);
  return text;
}

// Returns 768 palette bytes, three for each index with values from 0 to 63, then one byte a pixel,
// row by row. Width and height must not be 0, as both are divisors below.
std::vector<std::uint8_t> SampleIndexedPicture(unsigned width, unsigned height,
                                               std::uint32_t seed) {
  std::vector<std::uint8_t> picture;
  // Palette: a blue ramp for the sky gradient, then ramps of other hues for the shapes.
  for (unsigned index = 0; index < 256; ++index) {
    const unsigned level = index % 64;
    const unsigned hue = index / 64;
    picture.push_back(static_cast<std::uint8_t>(hue == 1 || hue == 3 ? level : level / 4));
    picture.push_back(static_cast<std::uint8_t>(hue == 2 || hue == 3 ? level : level / 3));
    picture.push_back(static_cast<std::uint8_t>(hue == 0 ? level : level / 2));
  }
  // Sky: a vertical gradient over indices 0..63 with 2 x 2 ordered dithering.
  static constexpr unsigned kDither[2][2] = {{0, 2}, {3, 1}};
  std::vector<std::uint8_t> pixels(std::size_t{width} * height);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      // Works in quarter shades, so the dither offset of 0 to 3 decides the rounding. In row 101
      // of 200, 129 quarters plus 3 or 1 give shades 33 and 32 in turn.
      const unsigned shade = (y * 64 * 4 / height + kDither[y & 1][x & 1]) / 4;
      // Near the bottom the offset can reach 64, which would be the first colour of the next ramp.
      pixels[std::size_t{y} * width + x] = static_cast<std::uint8_t>(std::min(shade, 63u));
    }
  }
  // Shapes: filled discs with a radial shade, solid boxes and box outlines.
  std::mt19937 random(seed);
  for (unsigned shape = 0; shape < 24; ++shape) {
    // Signed, so that a shape reaching past the left or top edge gives a negative start, which max
    // clips to 0.
    const int cx = static_cast<int>(random() % width);
    const int cy = static_cast<int>(random() % height);
    const int radius = static_cast<int>(8 + random() % (width / 6 + 1));
    // From 64 to 255, clear of the sky's ramp.
    const unsigned colour = 64 + random() % 192;
    const unsigned kind = shape % 3;
    for (int y = std::max(0, cy - radius); y < std::min<int>(height, cy + radius); ++y) {
      for (int x = std::max(0, cx - radius); x < std::min<int>(width, cx + radius); ++x) {
        const int dx = x - cx;
        const int dy = y - cy;
        std::uint8_t& pixel = pixels[static_cast<std::size_t>(y) * width + x];
        if (kind == 0 && dx * dx + dy * dy < radius * radius) {
          // The start of the colour's ramp of 64. The disc is brightest at its centre, base + 63;
          // halfway out at radius 10 it is 63 - 63 * 25 / 100 = 48 above the base.
          const unsigned base = colour & ~63u;
          pixel =
              static_cast<std::uint8_t>(base + 63 - 63 * (dx * dx + dy * dy) / (radius * radius));
        } else if (kind == 1) {
          pixel = static_cast<std::uint8_t>(colour);
        } else if (kind == 2 && (std::abs(dx) >= radius - 2 || std::abs(dy) >= radius - 2)) {
          pixel = static_cast<std::uint8_t>(colour);
        }
      }
    }
  }
  // A little noise, as left by a scanner or a hand-touched drawing.
  for (unsigned speck = 0; speck < width * height / 200; ++speck) {
    // Flipping the lowest bit moves to the neighbouring shade and never leaves the ramp.
    pixels[random() % pixels.size()] ^= 1;
  }
  picture.insert(picture.end(), pixels.begin(), pixels.end());
  return picture;
}

std::vector<std::uint8_t> SampleRandomBytes(std::size_t bytes, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> out(bytes);
  for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>(random());
  return out;
}

}  // namespace zemrak::oracle
