#include "shell/issue_run.h"

#include "storage/data_file.h"

namespace zemrak {

void RunIssue() {
  // The application's start reads the data file header; the screens of the issue follow it.
  ReadDataFileHeader();
}

}  // namespace zemrak
