#include "shell/issue_run.h"

#include "framework/application.h"
#include "shell/title_view.h"

namespace zemrak {

void RunIssue() {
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
    throw;
  }
  application.Done();
}

}  // namespace zemrak
