// Writes Scream Tracker 3 modules (S3M): the song header, the order list, sampled instruments
// (8-bit unsigned) and packed patterns of 64 rows. Enough of the format for the sample issue's
// tune; the reader only hands the file to its music player.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zemrak::sample {

struct S3mInstrument {
  std::string name;                // up to 27 characters
  std::vector<std::uint8_t> data;  // unsigned 8-bit samples, 128 is silence
  bool loop = false;
  std::uint32_t loop_begin = 0, loop_end = 0;
  std::uint8_t volume = 64;
  std::uint32_t c2_speed = 8363;  // the sample rate at which note C-4 plays
};

// One cell of a pattern. A note is octave * 16 + semitone (0 = C); kNoNote leaves it empty.
struct S3mCell {
  static constexpr std::uint8_t kNoNote = 0xFF;
  static constexpr std::uint8_t kNoteOff = 0xFE;
  std::uint8_t note = kNoNote;
  std::uint8_t instrument = 0;  // from 1; 0 keeps the channel's instrument
  int volume = -1;              // 0 to 64, or -1 for none
  std::uint8_t command = 0;     // 1 = A (speed), 2 = B (jump to order), ..., 0 for none
  std::uint8_t info = 0;
};

inline constexpr int kS3mRows = 64;

struct S3mPattern {
  // cells[row][channel]
  std::vector<std::vector<S3mCell>> cells;
  explicit S3mPattern(int channels) : cells(kS3mRows, std::vector<S3mCell>(channels)) {}
};

struct S3mModule {
  std::string title;  // up to 27 characters
  std::uint8_t speed = 6, tempo = 125, global_volume = 64, master_volume = 48;
  // Per channel of the patterns: its setting (0-7 left, 8-15 right) and pan position (0-15).
  std::vector<std::uint8_t> channel_settings;
  std::vector<std::uint8_t> channel_pans;
  std::vector<std::uint8_t> orders;  // pattern numbers
  std::vector<S3mInstrument> instruments;
  std::vector<S3mPattern> patterns;

  std::vector<std::uint8_t> Serialize() const;
};

// Note numbers for S3mCell::note from a name like "A4", "C#5" or "G#3"; throws on a bad name.
std::uint8_t S3mNote(const std::string& name);

}  // namespace zemrak::sample
