// The tests' entry: the programs they start keep their settings and files in a home of the build's
// (ZEMRAK_TEST_HOME), never in the tester's own; a test of those places sets its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  const std::filesystem::path home = ZEMRAK_TEST_HOME;
  for (const char* name : {"config", "data"}) std::filesystem::create_directories(home / name);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
