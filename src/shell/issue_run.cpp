#include "shell/issue_run.h"

#include <memory>

#include "animation/hover_animation.h"
#include "animation/loop_animation.h"
#include "format/cover_entries.h"
#include "framework/application.h"
#include "music/background_music.h"
#include "navigation/cover_view.h"
#include "shell/entry.h"
#include "shell/options.h"
#include "shell/title_view.h"
#include "storage/data_file.h"

namespace zemrak {
namespace {

// The title screen, then the cover's views, then the application's loop until the reader leaves.
void ShowIssue(Application& application) {
  TitleView title;
  title.Init();
  title.Execute();
  BuildCover(application);
  application.Run();
}

}  // namespace

void BuildCover(Application& application) {
  const DataFileHeader& header = TheDataFileHeader();

  auto exit_item = std::make_unique<HoverAnimation>();
  exit_item->Init(kDataFileName, kExitItemBounds, header.ExitAnimation, kExitAnimationEndOffset);
  application.Insert(std::move(exit_item));

  auto info_item = std::make_unique<LoopAnimation>();
  info_item->Init(kDataFileName, kInfoItemBounds, header.InfoAnimation, kInfoAnimationEndOffset);
  LoopAnimation& info = *info_item;
  application.Insert(std::move(info_item));

  auto cover = std::make_unique<CoverView>();
  cover->Init(kCoverBounds);
  PopulateCover(*cover);
  info.AfterPanel = [&cover = *cover] { cover.Draw(); };
  application.Insert(std::move(cover));
}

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
    ShowIssue(application);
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
