// The issue run: the graphical middle of the program, between the console checks and the console
// epilogue.
#pragma once

namespace zemrak {

class Application;

// Creates the cover's three views and inserts them into the started application: the exit item,
// the information item, then the cover, so that the list reads cover, information item, exit item
// and the cover is the current view.
void BuildCover(Application& application);

// Builds the issue's application, runs it until the reader leaves and takes it down again.
void RunIssue();

}  // namespace zemrak
