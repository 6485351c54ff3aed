#include "sdl/sdl_audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zemrak {
namespace {

// The machine answers SIGINT and SIGTERM itself; whichever part of SDL starts first must not
// install SDL's own handlers.
void KeepSignalsToTheMachine() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

// The audio subsystem the question for an output started and left running, for the output that
// is opened next (starting it costs a sound server's connection, or a look at every sound card).
bool question_left_running = false;

void LetTheSubsystemGo() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // The last part of the library in use (the window may be gone already): let it go whole.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace

bool SdlAudioOutput::DriverNamed() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver && *driver;
}

bool SdlAudioOutput::Available() {
  if (DriverNamed()) return true;
  const bool was_running = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  KeepSignalsToTheMachine();
  if (!was_running && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const bool has_output = SDL_GetNumAudioDevices(0) > 0;
  // Asked, the program opens the output next: the subsystem stays for it (an output object lets
  // it go when it ends without having opened one).
  if (!was_running && has_output) {
    question_left_running = true;
  } else if (!was_running) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return has_output;
}

std::vector<std::string> SdlAudioOutput::Names() {
  std::vector<std::string> names;
  const bool was_running = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  KeepSignalsToTheMachine();
  if (!was_running && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  }
  if (!was_running) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

AudioOpenResult SdlAudioOutput::Open(const AudioParameters& wanted,
                                     Machine::AudioCallback callback) {
  AudioOpenResult result;
  if (device_ != 0) {
    result.error = "the audio output is open already";
    return result;
  }
  if (wanted.channels < 1 || wanted.channels > 2 || !callback) {
    result.error = "unsupported audio format";
    return result;
  }
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    question_left_running = false;
    KeepSignalsToTheMachine();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      result.error = SDL_GetError();
      return result;
    }
    started_subsystem_ = true;
  } else if (question_left_running) {
    question_left_running = false;
    started_subsystem_ = true;  // this output lets it go
  }
  // Some drivers open anything under any name (the disk driver makes a file of it): an output not
  // listed is not there.
  if (!wanted.device.empty()) {
    const std::vector<std::string> names = Names();
    if (std::find(names.begin(), names.end(), wanted.device) == names.end()) {
      result.error = "no audio output named \"" + wanted.device + "\"";
      if (started_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      started_subsystem_ = false;
      return result;
    }
  }
  callback_ = std::move(callback);
  SDL_AudioSpec want{};
  want.freq = wanted.sample_rate;
  want.format = wanted.format == AudioSampleFormat::Int16 ? AUDIO_S16SYS : AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(wanted.channels);
  want.samples = static_cast<Uint16>(
      wanted.buffer_frames > 0 && wanted.buffer_frames <= 32768 ? wanted.buffer_frames : 1024);
  want.callback = [](void* self, Uint8* stream, int bytes) { Fill(self, stream, bytes); };
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ =
      SDL_OpenAudioDevice(wanted.device.empty() ? nullptr : wanted.device.c_str(), 0, &want, &have,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    result.error = SDL_GetError();
    if (!wanted.device.empty()) result.error = "\"" + wanted.device + "\": " + result.error;
    callback_ = nullptr;
    if (started_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    started_subsystem_ = false;
    return result;
  }
  parameters_ = wanted;
  parameters_.sample_rate = have.freq;
  parameters_.buffer_frames = have.samples;
  frame_bytes_ = std::size_t(wanted.channels) *
                 (wanted.format == AudioSampleFormat::Int16 ? sizeof(std::int16_t) : sizeof(float));
  result.ok = true;
  result.parameters = parameters_;
  return result;
}

void SdlAudioOutput::Fill(void* self, std::uint8_t* stream, int bytes) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  const std::size_t frames = static_cast<std::size_t>(bytes) / output->frame_bytes_;
  output->callback_(stream, frames);
  if (output->muted_) std::memset(stream, 0, static_cast<std::size_t>(bytes));
}

void SdlAudioOutput::Pause(bool paused) {
  // SDL_PauseAudioDevice takes the device's lock, so no call of Fill is running when it returns.
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioOutput::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for the audio thread to end
  device_ = 0;
  callback_ = nullptr;
  if (started_subsystem_) LetTheSubsystemGo();
  started_subsystem_ = false;
}

SdlAudioOutput::~SdlAudioOutput() {
  Close();
  if (question_left_running && SDL_WasInit(SDL_INIT_AUDIO) != 0) LetTheSubsystemGo();
  question_left_running = false;
}

}  // namespace zemrak
