/*
 * Takes the settings, one audio output and one module from start to shutdown. Init opens the
 * output, LoadModule makes the module or collects the one ReadModuleAhead began on another thread,
 * and PlayModule publishes it through playing_, which the output's callback reads in Render.
 * Stopping goes the other way: pause, clear playing_, then release the module. Failures are raised
 * through Fail, which closes everything down and throws ProgramExit.
 */
#include "music/sound_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "machine/machine.h"
#include "music/setup_screen.h"
#include "runtime/console.h"
#include "runtime/cp866.h"
#include "runtime/program_exit.h"

namespace zemrak {
namespace {

// At 48000 Hz, 1024 frames are about 21 ms of sound.
constexpr int kBufferFrames = 1024;

// The console line in CP866; what code page 866 cannot hold (a device's name) becomes "?".
std::string ConsoleLine(const std::string& utf8) {
  if (auto line = Utf8ToCp866(utf8)) return *line;
  std::string ascii;
  for (const char c : utf8) ascii += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return ascii;
}

}  // namespace

// The callback given to OpenAudio holds `this`, so the output has to close before the members go.
SoundSystem::~SoundSystem() {
  if (initialised_) TheMachine().CloseAudio();
}

void SoundSystem::ResetConfig() { settings_ = SoundSettings{}; }

void SoundSystem::ReadConfig() {
  if (auto reason = ReadSoundSettings(settings_)) Fail("MIDAS parser error: ", *reason);
  device_named_now_ = false;
  if (const char* variable = std::getenv("MIDAS")) {
    SoundSettings named;
    named.device = "\n";  // no output's name: stays unless the variable names one
    // Parsed a second time only to see whether the variable names a device: rate=44100 alone
    // leaves "\n" and the flag false.
    ApplySoundSettings(variable, "the MIDAS variable", named);
    device_named_now_ = named.device != "\n";
  }
}

void SoundSystem::RunSetup() { RunSoundSetup(settings_); }

void SoundSystem::Init() {
  AudioParameters wanted;
  wanted.sample_rate = settings_.rate;
  wanted.channels = settings_.stereo ? 2 : 1;
  wanted.format = AudioSampleFormat::Int16;
  wanted.buffer_frames = kBufferFrames;
  wanted.device = settings_.device;
  // `wanted` is captured by reference, so a second open() sees the device cleared below.
  const auto open = [this, &wanted] {
    return TheMachine().OpenAudio(
        wanted, [this](void* samples, std::size_t frames) { Render(samples, frames); });
  };
  AudioOpenResult opened = open();
  // Only an output missing from the machine's list falls back to the default; one that is listed
  // but does not open, or was named in the variable, ends in Fail.
  if (!opened.ok && !wanted.device.empty() && !device_named_now_) {
    // The remembered output is not there any more (unplugged): the default one plays instead.
    const std::vector<std::string> names = TheMachine().AudioOutputNames();
    if (std::find(names.begin(), names.end(), wanted.device) == names.end()) {
      WriteErrorReport("zemrak: the audio output \"" + wanted.device +
                       "\" is not there; the music plays through the default output");
      settings_.device.clear();
      wanted.device.clear();
      opened = open();
    }
  }
  if (!opened.ok) {
    Fail("MIDAS Error: ", "the audio output " +
                              (settings_.device.empty() ? std::string("(the default)")
                                                        : "\"" + settings_.device + "\"") +
                              " cannot be opened: " + opened.error);
  }
  initialised_ = true;
  // Render works with the parameters the output reports, not with those asked for.
  rate_ = opened.parameters.sample_rate;
  channels_ = opened.parameters.channels;
}

// Touches no member, since it may run on the other thread; a failure comes back as text for
// LoadModule to raise.
SoundSystem::ReadModule SoundSystem::ReadModuleFile(const std::string& file_name,
                                                    const SoundSettings& settings) {
  ReadModule read;
  read.settings = settings;
  std::ifstream in(file_name, std::ios::binary);
  if (!in) {
    read.failure = file_name + " cannot be opened";
    return read;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (in.bad()) {
    read.failure = file_name + " cannot be read";
    return read;
  }
  std::string error;
  read.module = ModulePlayer::Load(bytes, error);
  if (!read.module) {
    read.failure = file_name + " is not a module the player can read: " + error;
    return read;
  }
  // Setting the player up takes a while of its own (its interpolation filter's tables).
  read.module->Configure(settings);
  return read;
}

void SoundSystem::ReadModuleAhead(const std::string& file_name) {
  if (module_ahead_.valid()) return;
  module_ahead_file_ = file_name;
  // std::async copies its arguments, so RunSetup can change settings_ meanwhile; launch::async
  // starts the thread now, not at get().
  module_ahead_ = std::async(std::launch::async, ReadModuleFile, file_name, settings_);
}

// get() waits for the thread and empties the future, so a later load of the same file reads it
// afresh. The only handle ever given is 1.
SoundSystem::ModuleHandle SoundSystem::LoadModule(const std::string& file_name) {
  ReadModule read = module_ahead_.valid() && module_ahead_file_ == file_name
                        ? module_ahead_.get()
                        : ReadModuleFile(file_name, settings_);
  if (!read.module) Fail("MIDAS Error: ", read.failure);
  module_ = std::move(read.module);
  // The set-up screen may have changed them.
  if (read.settings != settings_) module_->Configure(settings_);
  return 1;
}

void SoundSystem::PlayModule(ModuleHandle module) {
  if (module != 1 || !module_ || !initialised_) return;
  playing_ = module_.get();
  TheMachine().PauseAudio(false);
}

void SoundSystem::StopModule(ModuleHandle module) {
  if (module != 1 || !initialised_) return;
  // Once the output is paused no call of the callback runs.
  TheMachine().PauseAudio(true);
  playing_ = nullptr;
}

// Refuses while playing_ is set, so StopModule has to come first.
void SoundSystem::FreeModule(ModuleHandle module) {
  if (module != 1 || playing_ != nullptr) return;
  module_.reset();
}

// The output closes before the module it renders is released. A repeated call does no harm, so the
// destructor can follow Fail.
void SoundSystem::Close() {
  if (initialised_) TheMachine().CloseAudio();
  initialised_ = false;
  playing_ = nullptr;
  module_.reset();
}

void SoundSystem::Render(void* samples, std::size_t frames) {
  auto* out = static_cast<std::int16_t*>(samples);
  // Loaded once, so that the test and the call use the same pointer.
  if (ModulePlayer* module = playing_) {
    module->Render(out, frames, channels_, rate_);
  } else {
    std::memset(out, 0, frames * static_cast<std::size_t>(channels_) * sizeof(std::int16_t));
  }
}

void SoundSystem::Fail(const std::string& prefix, const std::string& reason) {
  // Down before the line: the output closed, the set-up screen (if any) gone, text mode.
  Close();
  TheMachine().CloseScreen();
  throw ProgramExit::Foreseen(ConsoleLine(prefix + reason), 1);
}

}  // namespace zemrak
