#include "shell/options.h"

#include <gtest/gtest.h>

namespace zemrak {
namespace {

TEST(FindOption, MatchesTheNameAfterTheFirstCharacter) {
  struct Case {
    std::vector<std::string> parameters;
    std::string name;
    int expected;
  };
  const Case kCases[] = {
      {{"/?"}, "?", 1},
      {{"-?"}, "?", 1},
      {{"?"}, "?", 0},  // a lone "?" carries no option: its first character is not examined
      {{"/nomusic"}, "nomusic", 1},
      {{"/NOMUSIC"}, "nomusic", 1},
      {{"-NoMusic"}, "nomusic", 1},
      {{"xNoMusic"}, "nomusic", 1},
      {{"/NoMus"}, "nomusic", 0},
      {{"/NoMusical"}, "nomusic", 1},
      {{"/NoMusicPlease"}, "nomusic", 1},
      {{"NoMusic"}, "nomusic", 0},  // the N is taken as the lead character
      {{"/SetupMidas", "/NoMusic"}, "nomusic", 2},
      {{"/NoMusic", "/nomusic"}, "nomusic", 1},
      {{"", "/setupmidas"}, "SetupMidas", 2},
      {{}, "?", 0},
      {{"/ÄNoMusic"}, "nomusic", 0},
      // Only the first 127 characters of a parameter count, its lead character included.
      {{"/" + std::string(200, 'a')}, std::string(126, 'a'), 1},
      {{"/" + std::string(200, 'a')}, std::string(127, 'a'), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.parameters) + " name " + c.name);
    SetCommandLine(c.parameters);
    EXPECT_EQ(FindOption(c.name), c.expected);
  }
  SetCommandLine({});
}

}  // namespace
}  // namespace zemrak
