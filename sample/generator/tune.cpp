/*
 * Builds a complete song in memory: it computes six instruments as 8-bit samples and turns short
 * text scores into 64-row patterns. SampleTune is the entry; it makes the instruments, passes its
 * Part entries through MakePattern and then sets the playing order. MakePattern derives bass, pad
 * and drums from chord names and leaves the lead and its echo to PutMelody. The instrument and
 * channel enums tie these stages together, because the lists in SampleTune are filled in the same
 * order.
 */
#include "tune.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace zemrak::sample {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Maps -1 to 1 onto 8 to 248 around the silence value 128. Louder input is clipped: 1.1 would give
// 260 and becomes 255.
std::uint8_t ToUnsigned(double s) {
  return static_cast<std::uint8_t>(
      std::clamp(static_cast<int>(std::lround(128 + 120 * s)), 1, 255));
}

// A looped tone: `cycles` periods of 64 samples, so that note C-4 plays at 261.3 Hz with a
// sample rate of 2 x 8363.
S3mInstrument Tone(const std::string& name, int cycles, double (*wave)(double phase),
                   std::uint8_t volume) {
  S3mInstrument ins;
  ins.name = name;
  ins.c2_speed = 2 * 8363;
  // Whole periods make the loop seamless: the sample after the last would equal sample 0, so
  // jumping back from loop_end gives no click.
  const int length = 64 * cycles;
  for (int i = 0; i < length; ++i) ins.data.push_back(ToUnsigned(wave(kTwoPi * i / 64.0)));
  ins.loop = true;
  ins.loop_begin = 0;
  ins.loop_end = static_cast<std::uint32_t>(length);
  ins.volume = volume;
  return ins;
}

// Weights harmonics 1 to 7 by sin(k * pi * 0.25) / k; the fourth drops out, since sin(pi) is 0.
double SoftPulse(double x) {  // the first harmonics of a 25% pulse
  double s = 0;
  for (int k = 1; k <= 7; ++k) s += std::sin(k * std::numbers::pi * 0.25) / k * std::cos(k * x);
  return s * 0.75;
}

double Saw(double x) {
  double s = 0;
  for (int k = 1; k <= 9; ++k) s += std::sin(k * x) / k;
  return s * 0.55;
}

double Organ(double x) {
  return (std::sin(x) + 0.5 * std::sin(2 * x) + 0.25 * std::sin(4 * x)) / 1.6;
}

// A one-shot drum sound at 22,050 samples per second, played at C-4.
S3mInstrument Drum(const std::string& name, double seconds,
                   double (*sound)(double t, std::uint32_t& noise)) {
  S3mInstrument ins;
  ins.name = name;
  ins.c2_speed = 22050;
  // Passed by reference for each sample, so the generator runs on through the sound; the fixed
  // seed gives the same drum on every call.
  std::uint32_t noise = 12345;
  const int length = static_cast<int>(seconds * 22050);
  for (int i = 0; i < length; ++i) ins.data.push_back(ToUnsigned(sound(i / 22050.0, noise)));
  return ins;
}

// A linear congruential step that relies on unsigned wrap-around. Bits 16 to 30 give 0 to 32767,
// which the division maps onto -1 to 1.
double Noise(std::uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return ((state >> 16) & 0x7FFF) / 16383.5 - 1.0;
}

// The phase is the integral of a falling pitch, 45 + 110 * exp(-30t) Hz, so the sound starts at
// 155 Hz and settles towards 45.
double Kick(double t, std::uint32_t&) {
  const double phase = kTwoPi * (45 * t + 110 * (1 - std::exp(-t * 30)) / 30);
  return std::sin(phase) * std::exp(-t * 9);
}

double Snare(double t, std::uint32_t& noise) {
  return (0.7 * Noise(noise) * std::exp(-t * 18) +
          0.4 * std::sin(kTwoPi * 185 * t) * std::exp(-t * 25));
}

double Hat(double t, std::uint32_t& noise) {
  // Separate initialisers fix the order of the two draws; within one expression it would be
  // unspecified and the sound could vary by compiler.
  const double a = Noise(noise), b = Noise(noise);
  return 0.6 * (a - b) * 0.5 * std::exp(-t * 70);
}

enum Instrument : std::uint8_t { kLead = 1, kBass, kPad, kKick, kSnare, kHat };
enum Channel {
  kLeadChannel,
  kBassChannel,
  kPadChannel,
  kKickChannel,
  kHatChannel,
  kEchoChannel,
  kChannels
};

struct Chord {
  int root;  // semitone of the root, 0 = C
  bool minor;
};

Chord ChordOf(const std::string& name) {
  // A letter's position is its semitone: "Am" finds A at 9. The name must begin with one of these
  // letters, and a sharp is not read.
  static const std::string kNames = "C D EF G A B";
  Chord chord{static_cast<int>(kNames.find(name[0])), name.size() > 1 && name[1] == 'm'};
  return chord;
}

// Carries semitones above 11 into the octave: octave 4, semitone 21 becomes octave 5, semitone 9,
// byte 89. The semitone must not be negative.
std::uint8_t NoteByte(int octave, int semitone) {
  octave += semitone / 12;
  semitone %= 12;
  return static_cast<std::uint8_t>(octave * 16 + semitone);
}

struct Part {
  const char* chords;  // four chords, one a bar
  const char* melody;  // 32 eighth notes: a note name, "." to hold, "-" to stop
  bool drums, pad, bass, fill;
};

void PutMelody(S3mPattern& p, const char* melody, int channel, std::uint8_t instrument, int volume,
               int delay_rows) {
  std::istringstream tokens(melody);
  std::string token;
  int row = 0;
  while (tokens >> token) {
    const int at = row + delay_rows;
    // Delayed notes past the pattern's end are dropped: with a delay of 3, row 60 lands on 63, but
    // row 62 would land on 65.
    if (at < kS3mRows) {
      S3mCell& cell = p.cells[at][channel];
      if (token == "-") {
        cell.note = S3mCell::kNoteOff;
      } else if (token != ".") {
        cell.note = S3mNote(token);
        cell.instrument = instrument;
        cell.volume = volume;
      }
    }
    row += 2;
  }
  if (row != kS3mRows) throw std::logic_error("a melody must have 32 eighth notes");
}

S3mPattern MakePattern(const Part& part) {
  S3mPattern p(kChannels);
  std::istringstream chords(part.chords);
  for (int bar = 0; bar < 4; ++bar) {
    std::string name;
    chords >> name;
    const Chord chord = ChordOf(name);
    const int third = chord.minor ? 3 : 4;
    const int base = bar * 16;
    if (part.bass) {
      for (int step = 0; step < 8; ++step) {
        S3mCell& cell = p.cells[base + 2 * step][kBassChannel];
        // Step 6 plays the fifth: for Am, 9 + 7 = 16, which NoteByte carries to semitone 4 (E) of
        // the next octave.
        cell.note = NoteByte(step % 4 == 3 ? 3 : 2, chord.root + (step == 6 ? 7 : 0));
        cell.instrument = kBass;
        cell.volume = step % 2 ? 34 : 46;
      }
    }
    if (part.pad) {
      const int arp[4] = {0, third, 7, 12};
      for (int step = 0; step < 16; ++step) {
        S3mCell& cell = p.cells[base + step][kPadChannel];
        // Adding the bar shifts the arpeggio's start: bar 0 begins on the root, bar 1 on the
        // third.
        cell.note = NoteByte(4, chord.root + arp[(step + bar) % 4]);
        cell.instrument = kPad;
        cell.volume = 18 + (step % 4 == 0 ? 8 : 0);
      }
    }
    if (part.drums) {
      for (int step = 0; step < 16; step += 2) {
        S3mCell& hat = p.cells[base + step][kHatChannel];
        hat.note = NoteByte(4, 0);
        hat.instrument = kHat;
        hat.volume = step % 4 ? 24 : 40;
      }
      for (const int step : {0, 8, 10}) {
        S3mCell& kick = p.cells[base + step][kKickChannel];
        kick.note = NoteByte(4, 0);
        kick.instrument = kKick;
        kick.volume = step == 10 ? 40 : 60;
      }
      // The snare shares the kick's channel; rows 4 and 12 avoid the kicks at 0, 8 and 10, so
      // neither overwrites the other.
      for (const int step : {4, 12}) {
        S3mCell& snare = p.cells[base + step][kKickChannel];
        snare.note = NoteByte(4, 0);
        snare.instrument = kSnare;
        snare.volume = 52;
      }
    }
  }
  // Must follow the bars, as it overwrites their kicks at rows 56 and 58 and the snare at 60 with
  // a roll rising from volume 28 to 56.
  if (part.fill) {
    for (int row = 56; row < 64; ++row) {
      S3mCell& snare = p.cells[row][kKickChannel];
      snare.note = NoteByte(4, 0);
      snare.instrument = kSnare;
      snare.volume = 28 + 4 * (row - 56);
    }
  }
  if (part.melody != nullptr) {
    PutMelody(p, part.melody, kLeadChannel, kLead, 48, 0);
    // A quiet echo of the lead, three rows late, on the other side.
    PutMelody(p, part.melody, kEchoChannel, kLead, 16, 3);
  }
  return p;
}

}  // namespace

S3mModule SampleTune() {
  S3mModule m;
  m.title = "Zemrak 6: Noch' nad gorodom";
  // At tempo 125 a tick lasts 2.5 / 125 = 0.02 s, so ten orders of 64 rows at 6 ticks take 76.8 s.
  m.speed = 6;
  m.tempo = 125;
  // Lead, bass, pad, drums, hats, echo: alternately left and right.
  m.channel_settings = {0, 8, 1, 9, 2, 10};
  m.channel_pans = {5, 7, 11, 8, 10, 2};
  m.instruments = {Tone("lead", 4, SoftPulse, 52), Tone("bass", 2, Saw, 60),
                   Tone("pad", 4, Organ, 40),      Drum("kick", 0.35, Kick),
                   Drum("snare", 0.25, Snare),     Drum("hihat", 0.08, Hat)};
  const Part parts[] = {
      // 0: the intro, drums and bass.
      {"Am F C G", nullptr, true, false, true, true},
      // 1, 2: the theme and its answer.
      {"Am F C G",
       "A4 . C5 . E5 . D5 C5 C5 . A4 . F4 . A4 C5 E5 . G5 . E5 . D5 C5 D5 . . . B4 . G4 .", true,
       true, true, false},
      {"Am F C G",
       "E5 . . D5 C5 . A4 . F5 . E5 . C5 . A4 . G5 . E5 . C5 . E5 G5 A5 . G5 . D5 . B4 -", true,
       true, true, true},
      // 3, 4: the middle part.
      {"F G Em Am",
       "A4 . C5 . F5 . E5 . D5 . B4 . G4 . B4 D5 E5 . G5 . B5 . A5 G5 A5 . . . E5 . C5 .", true,
       true, true, false},
      {"F G Em Am",
       "C6 . A5 . F5 . C5 . D5 . G5 . B5 . D6 . B5 . G5 . E5 . B4 . A4 . C5 . E5 . A5 -", true,
       true, true, true},
      // 5: a quiet bridge.
      {"Dm Am E Am", "D5 . . . F5 . . . E5 . . . C5 . . . B4 . . . G#4 . E4 . A4 . . . . . - .",
       false, true, true, false},
  };
  for (const Part& part : parts) m.patterns.push_back(MakePattern(part));
  m.orders = {0, 1, 2, 3, 4, 5, 1, 2, 3, 4};
  // The last pattern ends by jumping back to the first order: the tune loops.
  S3mPattern ending = MakePattern(parts[4]);
  S3mCell& jump = ending.cells[kS3mRows - 1][kBassChannel];
  jump.command = 2;  // B: jump to order
  jump.info = 0;
  m.patterns.push_back(ending);
  // Replaces the final 4 with 6, the index of the copy. Pattern 4 itself must stay without the
  // jump, since it also plays in the middle of the tune.
  m.orders.back() = static_cast<std::uint8_t>(m.patterns.size() - 1);
  return m;
}

}  // namespace zemrak::sample
