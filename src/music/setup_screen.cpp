/*
 * Runs a keyboard menu on the machine's text screen that edits a copy of the sound settings. Each
 * turn of its loop redraws the whole window, waits for a key and then moves the line, changes a
 * value, plays the tone or ends. The caller's settings are overwritten only when the loop ended on
 * an accepting line, so Esc or a closed window leaves them untouched.
 */
#include "music/setup_screen.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "music/text_screen.h"
#include "runtime/cp866.h"

namespace zemrak {
namespace {

// Scan codes of the keys the screen answers (high byte of the BIOS key word).
constexpr std::uint8_t kScanEsc = 0x01, kScanEnter = 0x1C, kScanKeypadEnter = 0xE0, kScanUp = 0x48,
                       kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D, kScanHome = 0x47,
                       kScanEnd = 0x4F;

constexpr std::uint8_t kWindow = 0x1F;    // white on blue
constexpr std::uint8_t kChosen = 0x30;    // black on cyan
constexpr std::uint8_t kValue = 0x1E;     // yellow on blue
constexpr std::uint8_t kHelp = 0x70;      // black on grey
constexpr std::uint8_t kBackdrop = 0x07;  // grey on black

const std::vector<int> kRates = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};

// The order is that of the rows on the screen and of the labels in Draw. Lines before kTone have a
// value to change, the rest are actions. kLines is both the count and the answer for leaving
// without accepting.
enum Line { kDevice, kRate, kMode, kSeparation, kFilter, kVolume, kTone, kUse, kSave, kLines };

// Text of the machine's own names: what code page 866 cannot hold shows as "?".
std::string Cp866Text(const std::string& utf8) {
  if (auto text = Utf8ToCp866(utf8)) return *text;
  std::string ascii;
  for (const char c : utf8) {
    // Continuation bytes (10xxxxxx) are skipped, so a two-byte letter gives one "?" and not two.
    // Once this fallback runs, letters that the code page does hold become "?" as well.
    if (static_cast<unsigned char>(c) < 0x80) {
      ascii += c;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ascii += '?';
    }
  }
  return ascii;
}

class SetupScreen {
 public:
  SetupScreen(Machine& machine, const SoundSettings& settings)
      : machine_(machine), settings_(settings) {
    // The empty name stands for the default output and comes first, so settings without a device
    // are found in the list.
    devices_.push_back("");
    for (std::string& name : machine.AudioOutputNames()) devices_.push_back(std::move(name));
    if (std::find(devices_.begin(), devices_.end(), settings_.device) == devices_.end()) {
      devices_.push_back(settings_.device);  // named by the settings, not there now
    }
    rates_ = kRates;
    // A rate from the settings file that is not in the table, such as 12000, gets its own place,
    // here between 11025 and 16000. Otherwise Step would treat it as the first entry and it could
    // not be chosen again.
    if (std::find(rates_.begin(), rates_.end(), settings_.rate) == rates_.end()) {
      rates_.push_back(settings_.rate);
      std::sort(rates_.begin(), rates_.end());
    }
  }

  // Answers the line Enter was pressed on, or kLines for Esc.
  int Run() {
    for (;;) {
      Draw();
      const std::uint16_t key = NextKey();
      if (key == 0) return kLines;  // the window was closed
      // The low byte of the key word is not looked at.
      const std::uint8_t scan = key >> 8;
      if (scan == kScanEsc) return kLines;
      if (scan == kScanUp) line_ = (line_ + kLines - 1) % kLines;
      if (scan == kScanDown) line_ = (line_ + 1) % kLines;
      if (scan == kScanHome) line_ = 0;
      if (scan == kScanEnd) line_ = kLines - 1;
      if (scan == kScanLeft) Change(-1);
      if (scan == kScanRight) Change(+1);
      if (scan == kScanEnter || scan == kScanKeypadEnter) {
        if (line_ == kTone) {
          PlayTone();
        } else if (line_ == kSave) {
          if (auto error = WriteSoundSettings(settings_)) {
            // A failed save keeps the menu open with the reason shown, so the settings can still
            // be used for this run.
            status_ = "The settings cannot be saved: " + Cp866Text(*error);
          } else {
            return kSave;
          }
        } else {
          // Enter accepts on a value line just as on kUse; the caller only tells kLines from the
          // rest.
          return line_;
        }
      }
    }
  }

  const SoundSettings& Chosen() const { return settings_; }

 private:
  std::uint16_t NextKey() {
    for (;;) {
      // Waiting keys are answered before the quit request is looked at. A key word of 0 means no
      // key, which leaves 0 free as the answer for a closed window.
      if (const std::uint16_t key = machine_.ReadKeyWord()) return key;
      if (machine_.QuitRequested()) return 0;
      machine_.IdleWait(250);
    }
  }

  template <typename T>
  static void Step(const std::vector<T>& values, T& value, int step) {
    auto at = std::find(values.begin(), values.end(), value);
    // A value missing from the list counts as the first one.
    std::size_t index = at == values.end() ? 0 : static_cast<std::size_t>(at - values.begin());
    // Stepping back adds size - 1 to stay unsigned and wrap: with 8 values, index 0 goes to (0 +
    // 7) % 8 = 7.
    index = (index + (step > 0 ? 1 : values.size() - 1)) % values.size();
    value = values[index];
  }

  void Change(int step) {
    status_.clear();
    switch (line_) {
      case kDevice:
        Step(devices_, settings_.device, step);
        break;
      case kRate:
        Step(rates_, settings_.rate, step);
        break;
      case kMode:
        settings_.stereo = !settings_.stereo;
        break;
      case kSeparation:
        // Percentages stop at their ends instead of wrapping as the lists do: 95 goes up to 100,
        // and the next step down gives 90.
        settings_.separation = std::clamp(settings_.separation + 10 * step, 0, 100);
        break;
      case kFilter: {
        const std::vector<SoundFilter> filters = {SoundFilter::None, SoundFilter::Linear,
                                                  SoundFilter::Cubic, SoundFilter::Sinc};
        Step(filters, settings_.filter, step);
        break;
      }
      case kVolume:
        settings_.volume = std::clamp(settings_.volume + 10 * step, 0, 100);
        break;
      default:
        break;
    }
  }

  // Half a second of 440 Hz through the output as chosen, fading in and out.
  void PlayTone() {
    AudioParameters wanted;
    wanted.sample_rate = settings_.rate;
    wanted.channels = settings_.stereo ? 2 : 1;
    wanted.device = settings_.device;
    double phase = 0;
    std::size_t played = 0;
    int rate = settings_.rate;
    // Full volume peaks at 8000 of 32767, about a quarter of full scale; volume 50 peaks at 4000.
    const double amplitude = 8000.0 * settings_.volume / 100.0;
    const int channels = wanted.channels;
    const AudioOpenResult opened =
        machine_.OpenAudio(wanted, [&](void* samples, std::size_t frames) {
          auto* out = static_cast<std::int16_t*>(samples);
          const std::size_t length = static_cast<std::size_t>(rate) / 2;
          // At 48000 Hz the tone is 24000 frames long and each ramp 960 frames, or 20 ms.
          const std::size_t ramp = static_cast<std::size_t>(rate) / 50;
          for (std::size_t i = 0; i < frames; ++i, ++played) {
            double value = 0;
            if (played < length) {
              // Rises from 0 to 1 over the first ramp and falls again over the last: frame 480 at
              // 48000 Hz gets 0.5. A sudden start or stop would click.
              const double fade =
                  std::min({1.0, double(played) / ramp, double(length - played) / ramp});
              value = amplitude * fade * std::sin(phase);
              phase += 2 * std::numbers::pi * 440.0 / rate;
            }
            for (int c = 0; c < channels; ++c) {
              out[i * channels + c] = static_cast<std::int16_t>(std::lround(value));
            }
          }
        });
    if (!opened.ok) {
      status_ = "The output cannot be opened: " + Cp866Text(opened.error);
      return;
    }
    // The device may open at another rate than asked. The callback sees this variable, so setting
    // it before playback is let go keeps the pitch and the length right.
    rate = opened.parameters.sample_rate;
    status_ = "Playing a test tone...";
    // The loop in Run draws again only after this function has returned, so the message has to be
    // drawn here to be seen during the tone.
    Draw();
    machine_.PauseAudio(false);
    machine_.Delay(600);
    machine_.PauseAudio(true);
    machine_.CloseAudio();
    status_ = "You heard a short tone if the output works.";
  }

  std::string Value(int line) const {
    switch (line) {
      case kDevice:
        return settings_.device.empty() ? "the default output" : Cp866Text(settings_.device);
      case kRate:
        return std::to_string(settings_.rate) + " Hz";
      case kMode:
        return settings_.stereo ? "stereo" : "mono";
      case kSeparation:
        return std::to_string(settings_.separation) + " %";
      case kFilter:
        return std::string(FilterName(settings_.filter));
      case kVolume:
        return std::to_string(settings_.volume) + " %";
      default:
        return "";
    }
  }

  void Draw() {
    static const char* const kLabels[kLines] = {
        "Output device", "Mixing rate",      "Output mode",        "Stereo separation", "Filter",
        "Volume",        "Play a test tone", "Use these settings", "Use and save them",
    };
    constexpr int kLeft = 6, kTop = 4, kWidth = 68, kHeight = 17;
    text_.Clear(kBackdrop);
    // The window: a double frame with the title in its top edge.
    text_.Write(kLeft, kTop, "\xC9" + std::string(kWidth - 2, '\xCD') + "\xBB", kWindow);
    for (int row = kTop + 1; row < kTop + kHeight - 1; ++row) {
      text_.Write(kLeft, row, "\xBA" + std::string(kWidth - 2, ' ') + "\xBA", kWindow);
    }
    text_.Write(kLeft, kTop + kHeight - 1, "\xC8" + std::string(kWidth - 2, '\xCD') + "\xBC",
                kWindow);
    const std::string title = " Sound set-up ";
    // Centred on the frame: 14 characters in 68 columns leave 27 on each side, so the title starts
    // at column 33.
    text_.Write(kLeft + (kWidth - static_cast<int>(title.size())) / 2, kTop, title, kWindow);
    for (int line = 0; line < kLines; ++line) {
      // An empty row parts the values from the actions: kVolume lands on row 11 and kTone on row
      // 13.
      const int row = kTop + 2 + line + (line >= kTone ? 1 : 0);
      text_.Write(kLeft + 4, row, kLabels[line], kWindow);
      if (line < kTone) {
        const std::string value = "< " + Value(line) + " >";
        // Cut to 39 characters, so that a long device name starting at column 31 ends at column
        // 69, inside the frame.
        text_.Write(kLeft + 25, row, value.substr(0, kWidth - 29), kValue);
      }
      // Painted after the label and the value are written, so that its colour replaces theirs.
      if (line == line_) text_.Paint(kLeft + 2, row, kWidth - 4, kChosen);
    }
    if (!status_.empty()) {
      text_.Write(kLeft + 4, kTop + kHeight - 3, status_.substr(0, kWidth - 8), kWindow);
    }
    // The blanks added at the end carry the help colour to the right edge.
    text_.Write(0, kTextRows - 1,
                " Up/Down: line   Left/Right: value   Enter: use   Esc: keep the old settings" +
                    std::string(kTextColumns, ' '),
                kHelp);
    text_.Draw(machine_.ScreenPixels());
    machine_.ScreenChanged();
  }

  Machine& machine_;
  SoundSettings settings_;
  std::vector<std::string> devices_;
  std::vector<int> rates_;
  // Starting on kUse lets a single Enter accept the settings as they are.
  int line_ = kUse;
  std::string status_;
  TextScreen text_;
};

}  // namespace

bool RunSoundSetup(SoundSettings& settings) {
  Machine& machine = TheMachine();
  if (!machine.OpenScreen()) return false;
  SetupScreen screen(machine, settings);
  const int answer = screen.Run();
  machine.CloseScreen();
  if (answer == kLines) return false;
  settings = screen.Chosen();
  return true;
}

}  // namespace zemrak
