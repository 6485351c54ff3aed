// The issue run: the graphical middle of the program, between the console checks and the console
// epilogue.
#pragma once

namespace zemrak {

// Builds the issue's application, runs it until the reader leaves and takes it down again.
void RunIssue();

}  // namespace zemrak
