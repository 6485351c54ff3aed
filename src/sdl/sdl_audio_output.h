// The desktop machine's audio output: one SDL audio device, played from SDL's own audio thread,
// with a mute switch the desktop's mute key turns.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace zemrak {

class SdlAudioOutput {
 public:
  SdlAudioOutput() = default;
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // True when an audio driver is chosen through SDL's own environment variable, or when SDL's
  // audio subsystem starts and reports at least one output device. Opens no device; the
  // subsystem it started stays for the output opened next.
  static bool Available();
  // Whether SDL's own environment variable chooses the audio driver (Available answers without
  // asking SDL then).
  static bool DriverNamed();
  static std::vector<std::string> Names();

  AudioOpenResult Open(const AudioParameters& wanted, Machine::AudioCallback callback);
  void Pause(bool paused);
  void Close();
  bool IsOpen() const { return device_ != 0; }

  // Muted, the device plays silence while the callback goes on rendering, so the music has moved
  // on when it is heard again.
  void ToggleMute() { muted_ = !muted_; }
  bool Muted() const { return muted_; }

 private:
  static void Fill(void* self, std::uint8_t* stream, int bytes);

  std::uint32_t device_ = 0;
  bool started_subsystem_ = false;
  AudioParameters parameters_;
  std::size_t frame_bytes_ = 0;
  Machine::AudioCallback callback_;
  std::atomic<bool> muted_ = false;
};

}  // namespace zemrak
