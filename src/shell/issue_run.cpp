#include "shell/issue_run.h"

#include "framework/application.h"
#include "music/background_music.h"
#include "shell/entry.h"
#include "shell/options.h"
#include "shell/title_view.h"

namespace zemrak {

namespace {

// The music steps: the music plays from before the application starts until after it is down.
void StartMusic() {
  if (MusicOn()) StartBackgroundMusic(kMusicFileName, FindOption("SetupMidas") != 0);
}
void StopMusic() {
  if (MusicOn()) StopBackgroundMusic();
}

}  // namespace

void RunIssue() {
  StartMusic();
  Application application;
  try {
    application.Init();
    TitleView title;
    title.Init();
    title.Execute();
    application.Run();
  } catch (...) {
    // Whatever ends the program early does so in text mode, with the window closed.
    application.Done();
    StopMusic();
    throw;
  }
  application.Done();
  StopMusic();
}

}  // namespace zemrak
