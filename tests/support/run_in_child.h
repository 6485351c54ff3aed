// Runs checks in a child process of their own and turns the failures they report into the
// calling test's failures. SDL keeps state per process (its video and audio subsystems, the
// window), so the tests of the desktop machine each run in a fresh one.
#pragma once

namespace zemrak::test_support {

// Forks, runs `checks` in the child with its test failures intercepted, sends them back through a
// pipe and ends the child without its exit handlers (no leak check of the system's libraries);
// each failure becomes one of the caller's, and a child that does not end normally is one too.
void RunInChild(void (*checks)());

}  // namespace zemrak::test_support
