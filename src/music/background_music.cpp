#include "music/background_music.h"

#include <memory>

#include "music/sound_system.h"

namespace zemrak {
namespace {

struct Music {
  SoundSystem sound;
  SoundSystem::ModuleHandle module = 0;
};

std::unique_ptr<Music>& TheMusic() {
  static std::unique_ptr<Music> music;
  return music;
}

}  // namespace

void StartBackgroundMusic(const std::string& module_file, bool setup) {
  auto& music = TheMusic();
  music = std::make_unique<Music>();
  try {
    music->sound.ResetConfig();
    music->sound.ReadConfig();
    // The module is read, parsed and set up while the output and the screen start.
    music->sound.ReadModuleAhead(module_file);
    if (setup) music->sound.RunSetup();
    music->sound.Init();
    music->module = music->sound.LoadModule(module_file);
    music->sound.PlayModule(music->module);
  } catch (...) {
    music.reset();  // closed down already
    throw;
  }
}

void StopBackgroundMusic() {
  auto& music = TheMusic();
  if (!music) return;
  if (music->module != 0) {
    music->sound.StopModule(music->module);
    music->sound.FreeModule(music->module);
  }
  music->sound.Close();
  // The empty slot makes a second stop return at once.
  music.reset();
}

}  // namespace zemrak
