/*
 * Serializes a song into the bytes of a Scream Tracker 3 module. The file refers to its parts by
 * 16-byte paragraph numbers, so Serialize appends zeroed space for pointers and headers, then
 * fills it in once each part's place is known. The order is header, order list, pointer tables,
 * pans, instrument headers, packed patterns and sample data. Multi-byte values are stored low byte
 * first. S3mNote is separate and turns note names into the byte values that cells hold.
 */
#include "s3m_writer.h"

#include <algorithm>
#include <stdexcept>

namespace zemrak::sample {

namespace {

// Writes into space that must already exist; 0x1320 is stored as 20 13 in hex.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

void PutText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text,
             std::size_t field) {
  // At most field - 1 characters are copied. The field must already be zeroed, so that what
  // follows the text ends it.
  for (std::size_t i = 0; i < field - 1 && i < text.size(); ++i)
    out[at + i] = static_cast<std::uint8_t>(text[i]);
}

// Pads to the next 16-byte paragraph and returns its number.
std::uint32_t Paragraph(std::vector<std::uint8_t>& out) {
  // 97 bytes grow to 112 and give paragraph 7; a size that is already a multiple of 16 stays as it
  // is.
  out.resize((out.size() + 15) / 16 * 16, 0);
  return static_cast<std::uint32_t>(out.size() / 16);
}

std::vector<std::uint8_t> PackPattern(const S3mPattern& pattern) {
  // Two bytes are held back for the length, which is known only at the end and counts itself.
  std::vector<std::uint8_t> packed(2, 0);
  for (const auto& row : pattern.cells) {
    for (std::size_t channel = 0; channel < row.size(); ++channel) {
      const S3mCell& cell = row[channel];
      // The low five bits carry the channel and the top three say which fields follow, so channels
      // must stay below 32. Channel 3 with a note and a volume gives 0x63, then note, instrument
      // and volume.
      std::uint8_t what = static_cast<std::uint8_t>(channel);
      // Note and instrument share one flag, so a cell with just an instrument also writes its
      // no-note value.
      if (cell.note != S3mCell::kNoNote || cell.instrument != 0) what |= 0x20;
      if (cell.volume >= 0) what |= 0x40;
      if (cell.command != 0) what |= 0x80;
      // An empty cell takes no bytes; a fully empty row is just its end mark.
      if ((what & 0xE0) == 0) continue;
      packed.push_back(what);
      if (what & 0x20) {
        packed.push_back(cell.note);
        packed.push_back(cell.instrument);
      }
      if (what & 0x40) packed.push_back(static_cast<std::uint8_t>(std::clamp(cell.volume, 0, 64)));
      if (what & 0x80) {
        packed.push_back(cell.command);
        packed.push_back(cell.info);
      }
    }
    packed.push_back(0);  // end of row
  }
  Put16(packed, 0, static_cast<std::uint32_t>(packed.size()));
  return packed;
}

}  // namespace

std::uint8_t S3mNote(const std::string& name) {
  // A letter's position in this string is its semitone: C is 0, E is 4, F is 5, B is 11. The
  // spaces stand where the sharps fall and are refused as names below.
  static const std::string kNames = "C D EF G A B";
  if (name.size() < 2 || name.size() > 3) throw std::invalid_argument("bad note " + name);
  const auto base = kNames.find(name[0]);
  if (base == std::string::npos || name[0] == ' ') throw std::invalid_argument("bad note " + name);
  int semitone = static_cast<int>(base);
  if (name.size() == 3) {
    if (name[1] != '#') throw std::invalid_argument("bad note " + name);
    ++semitone;
  }
  const int octave = name.back() - '0';
  if (octave < 0 || octave > 7) throw std::invalid_argument("bad note " + name);
  // B# is the next octave's C: B#4 gives 0x50. Otherwise the octave is the high half of the byte
  // and the semitone the low half, so A#4 gives 0x4A.
  if (semitone == 12) return static_cast<std::uint8_t>((octave + 1) * 16);
  return static_cast<std::uint8_t>(octave * 16 + semitone);
}

std::vector<std::uint8_t> S3mModule::Serialize() const {
  std::vector<std::uint8_t> out(96, 0);
  PutText(out, 0, title, 28);
  out[28] = 0x1A;
  out[29] = 16;  // a Scream Tracker 3 module
  std::vector<std::uint8_t> order_list = orders;
  order_list.push_back(255);  // end of the song
  // The order list must have an even length: four orders and the end mark make five, so a second
  // mark is added.
  if (order_list.size() % 2) order_list.push_back(255);
  Put16(out, 32, static_cast<std::uint32_t>(order_list.size()));
  Put16(out, 34, static_cast<std::uint32_t>(instruments.size()));
  Put16(out, 36, static_cast<std::uint32_t>(patterns.size()));
  Put16(out, 38, 0);
  Put16(out, 40, 0x1320);  // written as by tracker version 3.20
  Put16(out, 42, 2);       // unsigned samples
  out[44] = 'S';
  out[45] = 'C';
  out[46] = 'R';
  out[47] = 'M';
  out[48] = global_volume;
  out[49] = speed;
  out[50] = tempo;
  out[51] = static_cast<std::uint8_t>(0x80 | master_volume);  // stereo
  out[52] = 16;                                               // click removal channels
  out[53] = 252;                                              // the pan table follows
  for (int c = 0; c < 32; ++c) {
    // 255 marks a channel as unused.
    out[64 + c] = c < static_cast<int>(channel_settings.size()) ? channel_settings[c] : 255;
  }
  out.insert(out.end(), order_list.begin(), order_list.end());
  const std::size_t instrument_pointers = out.size();
  out.resize(out.size() + 2 * instruments.size(), 0);
  const std::size_t pattern_pointers = out.size();
  out.resize(out.size() + 2 * patterns.size(), 0);
  for (int c = 0; c < 32; ++c) {
    // Bit 0x20 says that the pan value, 0 to 15, is to be used; channels without one get 0.
    out.push_back(c < static_cast<int>(channel_pans.size())
                      ? static_cast<std::uint8_t>(0x20 | (channel_pans[c] & 15))
                      : 0);
  }
  std::vector<std::size_t> instrument_headers;
  for (std::size_t i = 0; i < instruments.size(); ++i) {
    // Paragraph pads the buffer first, so the header starts exactly at the number stored. A 16-bit
    // pointer limits instrument headers and patterns to the first 1 MiB.
    Put16(out, instrument_pointers + 2 * i, Paragraph(out));
    instrument_headers.push_back(out.size());
    out.resize(out.size() + 80, 0);
  }
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    Put16(out, pattern_pointers + 2 * p, Paragraph(out));
    const auto packed = PackPattern(patterns[p]);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  for (std::size_t i = 0; i < instruments.size(); ++i) {
    const S3mInstrument& ins = instruments[i];
    const std::uint32_t data = Paragraph(out);
    out.insert(out.end(), ins.data.begin(), ins.data.end());
    // Headers are kept as offsets, not pointers, because appending data may move the buffer.
    const std::size_t h = instrument_headers[i];
    out[h] = 1;  // a sampled instrument
    // Eight characters and the suffix make 12, which leaves room for the closing zero in the
    // 13-byte field.
    PutText(out, h + 1, ins.name.substr(0, 8) + ".SMP", 13);
    // Sample positions have 24 bits, with the high byte stored first: paragraph 0x12345 becomes
    // 01, 45, 23.
    out[h + 13] = static_cast<std::uint8_t>(data >> 16);
    Put16(out, h + 14, data & 0xFFFF);
    Put32(out, h + 16, static_cast<std::uint32_t>(ins.data.size()));
    Put32(out, h + 20, ins.loop ? ins.loop_begin : 0);
    Put32(out, h + 24, ins.loop ? ins.loop_end : 0);
    out[h + 28] = ins.volume;
    out[h + 31] = ins.loop ? 1 : 0;
    Put32(out, h + 32, ins.c2_speed);
    PutText(out, h + 48, ins.name, 28);
    out[h + 76] = 'S';
    out[h + 77] = 'C';
    out[h + 78] = 'R';
    out[h + 79] = 'S';
  }
  Paragraph(out);
  return out;
}

}  // namespace zemrak::sample
