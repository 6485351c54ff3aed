// The start's music decision: the module can be opened, the machine has an audio output (what
// stands for the expanded memory the music needs), and "/NoMusic" is not given.
#include <gtest/gtest.h>

#include "shell/entry.h"
#include "shell/options.h"
#include "support/reader_fixture.h"

namespace zemrak {
namespace {

TEST(MusicDecision, AllThreeConditionsMustHold) {
  struct Case {
    bool module;
    bool audio_output;
    std::vector<std::string> parameters;
    bool music;
  };
  const Case kCases[] = {
      {true, true, {}, true},
      {true, true, {"/SetupMidas"}, true},
      {true, true, {"/NoMusic"}, false},
      {true, true, {"-nomusicplease"}, false},
      {true, true, {"/NoMus"}, true},  // too short to be the option
      {false, true, {}, false},
      {true, false, {}, false},
      {false, false, {"/NoMusic"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "module " << c.module << ", output " << c.audio_output
                                    << ", " << testing::PrintToString(c.parameters));
    test_support::ReaderFixture fixture;
    if (c.module) fixture.Dir().Write(kMusicFileName, "SCRM");
    fixture.Machine().SetAudioOutputAvailable(c.audio_output);
    SetCommandLine(c.parameters);
    EXPECT_EQ(DecideMusic(), c.music);
  }
  SetCommandLine({});
}

TEST(MusicDecision, AModuleThatIsAFolderCannotBeOpened) {
  test_support::ReaderFixture fixture;
  std::filesystem::create_directory(fixture.Dir().Path() / kMusicFileName);
  SetCommandLine({});
  EXPECT_FALSE(DecideMusic());
}

}  // namespace
}  // namespace zemrak
