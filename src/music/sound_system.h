// The sound system the music plays through: its settings, its set-up screen, one audio
// output of the machine, and modules rendered in the output's callback. The program drives it
// only through these operations, in this order, and each failure ends the program: the sound
// system closes itself down and the program ends with "MIDAS Error: " and the reason (exit
// code 1), or "MIDAS parser error: " for a malformed setting.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "music/module_player.h"
#include "music/sound_settings.h"

namespace zemrak {

class SoundSystem {
 public:
  using ModuleHandle = int;  // 0: none

  SoundSystem() = default;
  ~SoundSystem();
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  // Begins reading and parsing a module file, set up with the settings as they are now, on a
  // thread of its own, while the program goes on with the steps before LoadModule; LoadModule of
  // that file takes what it made (set up again where the settings changed since), and reports
  // its failure as if it had read the file itself.
  void ReadModuleAhead(const std::string& file_name);

  // 1. The settings as the sound system ships them.
  void ResetConfig();
  // 2. The settings file, then the "MIDAS" environment variable, each over the one before.
  void ReadConfig();
  // 3. The interactive set-up screen; its answer is not used.
  void RunSetup();
  // 4. Opens the machine's audio output with the settings.
  void Init();
  // 5. Loads a module file once; its handle is kept until the end.
  ModuleHandle LoadModule(const std::string& file_name);
  // 6. Starts playing the module in the output's callback.
  void PlayModule(ModuleHandle module);
  // 7. Stops playing and releases the module.
  void StopModule(ModuleHandle module);
  void FreeModule(ModuleHandle module);
  // 8. Closes the audio output.
  void Close();

  const SoundSettings& Settings() const { return settings_; }
  bool Initialised() const { return initialised_; }

 private:
  // A module file read and parsed: the module, set up with `settings`, or why there is none.
  struct ReadModule {
    std::unique_ptr<ModulePlayer> module;
    std::string failure;
    SoundSettings settings;
  };
  static ReadModule ReadModuleFile(const std::string& file_name, const SoundSettings& settings);

  [[noreturn]] void Fail(const std::string& prefix, const std::string& reason);
  void Render(void* samples, std::size_t frames);

  SoundSettings settings_;
  // The output was named in the MIDAS variable (the user's choice of this run) rather than only
  // remembered in the settings file, whose output may be gone (unplugged) since.
  bool device_named_now_ = false;
  bool initialised_ = false;
  int channels_ = 2;
  int rate_ = 48000;
  std::unique_ptr<ModulePlayer> module_;
  std::string module_ahead_file_;         // the file ReadModuleAhead reads
  std::future<ReadModule> module_ahead_;  // what it makes of it
  // Read by the output's callback: the module playing, or none. Set only while the output is
  // paused, so the callback never meets a module being made or released.
  std::atomic<ModulePlayer*> playing_ = nullptr;
};

}  // namespace zemrak
