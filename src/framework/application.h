// Application: the one group that holds the cover's views for the whole run and owns the
// machine's resources. It opens the hi-colour screen, creates the Arena, starts the mouse, reads
// the data file header and loads the pictures many views share; it draws the background with its
// views on top and runs the top-level loop; its Done takes all of it down again.
#pragma once

#include <cstdint>
#include <string>

#include "format/rect.h"
#include "framework/group.h"

namespace zemrak {

// Arena positions of the shared pictures, set by Application::Init: the cover's background, its
// darkened copy laid behind lists, articles and the information panel, and the article backdrop.
struct SharedPictures {
  std::int32_t BackgroundPos = 0;
  std::int32_t DimBackgroundPos = 0;
  std::int32_t ArticleBackdropPos = 0;
};
SharedPictures& TheSharedPictures();

// Exit code of the application's foreseen start failures (no memory, no screen): a failure must
// not report success.
inline constexpr int kStartFailureExitCode = 1;

// "ОШИБКА: Не хватает XMS-памяти. Нужно 5500Кб", in CP866.
std::string NotEnoughMemoryLine();

class Application : public Group {
 public:
  Application() : Group(kFullScreen) {}

  // Builds the application; a failure ends the program (ProgramExit) with nothing left open.
  // Memory is checked before the display, and both failures are reported in text mode.
  void Init();
  // The background, then every view in list order.
  void Draw() override;
  // Draws, then runs the group's loop until it returns CmClose; CmEnd starts it again.
  void Run();
  // Mouse off, text mode, views finalised and released in list order, then the Arena released.
  // Safe at any stage of Init, and a second time.
  void Done() override;

 private:
  bool screen_open_ = false;
};

}  // namespace zemrak
