// The sound settings' syntax and where the settings come from: the defaults, the settings file,
// the "MIDAS" variable, each over the one before.
#include "music/sound_settings.h"

#include <gtest/gtest.h>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

// The default filter is not compared here; the test of the file and the variable below shows it to
// be Cubic.
TEST(SoundSettings, TheDefaultsSuitHeadphones) {
  const SoundSettings s;
  EXPECT_EQ(s.device, "");
  EXPECT_EQ(s.rate, 48000);
  EXPECT_TRUE(s.stereo);
  EXPECT_EQ(s.separation, 70);
  EXPECT_EQ(s.volume, 100);
}

TEST(SoundSettings, GoodSettings) {
  struct Case {
    const char* text;
    SoundSettings expected;
  };
  // Every field differs from its default, so a setting that is accepted but not stored fails the
  // comparison.
  SoundSettings all;
  all.device = "USB Headset: Analog Stereo";
  all.rate = 44100;
  all.stereo = false;
  all.separation = 0;
  all.filter = SoundFilter::Sinc;
  all.volume = 35;
  SoundSettings rate;
  rate.rate = 22050;
  SoundSettings linear;
  linear.filter = SoundFilter::Linear;
  SoundSettings none;
  none.filter = SoundFilter::None;
  none.separation = 100;
  // Blank text, tabs included, leaves the defaults, and "default", quoted or not, stands for the
  // empty device name. The two texts with a repeated rate also try the ends of the range: if 8000
  // or 192000 were refused, the whole text would fail although a good rate follows.
  const Case kCases[] = {
      {"", SoundSettings{}},
      {"   \t ", SoundSettings{}},
      {"device=\"USB Headset: Analog Stereo\" rate=44100 mode=mono separation=0 filter=sinc "
       "volume=35",
       all},
      {"rate=8000 rate=22050", rate},  // the last one wins
      {"  filter=linear  ", linear},
      {"filter=none separation=100", none},
      {"device=default", SoundSettings{}},
      {"device=\"default\" mode=stereo", SoundSettings{}},
      {"rate=192000 rate=22050", rate},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    SoundSettings s;
    // An empty optional means success; otherwise it holds the reason as text.
    EXPECT_EQ(ApplySoundSettings(c.text, "the MIDAS variable", s), std::nullopt);
    EXPECT_EQ(s, c.expected);
  }
}

TEST(SoundSettings, BadSettingsNameTheSettingAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // 7999, 101 and -5 lie outside the ranges, and "44100Hz" shows that a number may not be followed
  // by other text. The quoted part of a reason shows how far the reading got: the rest of the text
  // for a missing closing quote, one character past the quote for a missing blank.
  const Case kCases[] = {
      {"rate=abc",
       "\"rate=abc\": the mixing rate must be a whole number of Hz from 8000 to 192000"},
      {"rate=7999",
       "\"rate=7999\": the mixing rate must be a whole number of Hz from 8000 to 192000"},
      {"rate=44100Hz",
       "\"rate=44100Hz\": the mixing rate must be a whole number of Hz from 8000 to 192000"},
      {"rate=", "\"rate=\": the mixing rate must be a whole number of Hz from 8000 to 192000"},
      {"mode=surround", "\"mode=surround\": the mode must be mono or stereo"},
      {"separation=101",
       "\"separation=101\": the stereo separation must be a percentage from 0 to 100"},
      {"separation=-5",
       "\"separation=-5\": the stereo separation must be a percentage from 0 to 100"},
      {"filter=fir", "\"filter=fir\": the filter must be none, linear, cubic or sinc"},
      {"volume=loud", "\"volume=loud\": the volume must be a percentage from 0 to 100"},
      {"speed=2",
       "\"speed=2\": no such setting; the settings are device, rate, mode, separation, filter and "
       "volume"},
      {"stereo", "\"stereo\": expected name=value, for example rate=44100"},
      {"rate=22050 mono", "\"mono\": expected name=value, for example rate=44100"},
      {"device=\"Speakers rate=8000",
       "\"device=\"Speakers rate=8000\": the quoted value has no closing quote"},
      {"device=\"Speakers\"rate=8000",
       "\"device=\"Speakers\"r\": expected a blank after the closing quote"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    SoundSettings s;
    // 50 is not the default, so a reset to the defaults would show as well as a change.
    // "rate=22050 mono" needs the check of the rate below: its first setting is good, yet must not
    // be kept when the second fails.
    s.volume = 50;
    const auto reason = ApplySoundSettings(c.text, "the MIDAS variable", s);
    ASSERT_TRUE(reason);
    // The second argument names the source of the text and comes before the reason.
    EXPECT_EQ(*reason, std::string("the MIDAS variable: ") + c.reason);
    EXPECT_EQ(s.volume, 50) << "a bad text changes nothing";
    EXPECT_EQ(s.rate, 48000) << "a bad text changes nothing";
  }
}

TEST(SoundSettings, WrittenSettingsReadBackTheSame) {
  SoundSettings s;
  // The blanks in the name make the writer quote it, since an unquoted value ends at a blank. No
  // field is at its default, so one left out of the written text would differ after reading.
  s.device = "Built-in Audio Analog Stereo";
  s.rate = 32000;
  s.stereo = false;
  s.separation = 40;
  s.filter = SoundFilter::None;
  s.volume = 0;
  SoundSettings read;
  EXPECT_EQ(ApplySoundSettings(FormatSoundSettings(s), "x", read), std::nullopt);
  EXPECT_EQ(read, s);
}

TEST(SoundSettings, TheFileThenTheVariableEachOverTheOneBefore) {
  test_support::TempDir dir;
  test_support::ScopedEnvironment environment;
  environment.Set("XDG_CONFIG_HOME", dir.Path().string());
  // Unset, so that a value from the surrounding environment cannot override what the test expects.
  environment.Set("MIDAS", std::nullopt);
  ASSERT_EQ(SoundSettingsFile(), dir.Path() / "zemrak" / "sound.conf");
  {
    SoundSettings s;
    EXPECT_EQ(ReadSoundSettings(s), std::nullopt) << "no file, no variable: the defaults";
    EXPECT_EQ(s, SoundSettings{});
  }
  std::filesystem::create_directories(dir.Path() / "zemrak");
  // A "#" starts a comment at the start of a line or after settings, empty lines are skipped, and
  // a line may hold several settings.
  dir.Write("zemrak/sound.conf", "# mine\nrate=22050 volume=60   # quieter\n\nmode=mono\n");
  environment.Set("MIDAS", "volume=90 separation=20");
  SoundSettings s;
  EXPECT_EQ(ReadSoundSettings(s), std::nullopt);
  EXPECT_EQ(s.rate, 22050);                 // the file's
  EXPECT_FALSE(s.stereo);                   // the file's
  EXPECT_EQ(s.volume, 90);                  // the variable's over the file's
  EXPECT_EQ(s.separation, 20);              // the variable's over the default
  EXPECT_EQ(s.filter, SoundFilter::Cubic);  // the default

  // The reason counts lines from 1 and names the file by its full path. It is returned even though
  // the variable still holds good settings.
  dir.Write("zemrak/sound.conf", "rate=22050\nfilter=bad\n");
  const auto reason = ReadSoundSettings(s);
  ASSERT_TRUE(reason);
  EXPECT_EQ(*reason, (dir.Path() / "zemrak" / "sound.conf").string() +
                         " line 2: \"filter=bad\": the filter must be none, linear, cubic or sinc");

  // Without XDG_CONFIG_HOME the file is in ~/.config.
  environment.Set("XDG_CONFIG_HOME", std::nullopt);
  environment.Set("HOME", "/home/reader");
  EXPECT_EQ(SoundSettingsFile(), std::filesystem::path("/home/reader/.config/zemrak/sound.conf"));
  // With neither variable there is no folder to start from, so there is no path at all.
  environment.Set("HOME", std::nullopt);
  EXPECT_EQ(SoundSettingsFile(), std::nullopt);
}

TEST(SoundSettings, TheSetUpWritesTheFileItsFolderToo) {
  test_support::TempDir dir;
  test_support::ScopedEnvironment environment;
  // The "config" folder is not made here, so the writing has to create both it and the folder
  // inside it.
  environment.Set("XDG_CONFIG_HOME", (dir.Path() / "config").string());
  environment.Set("MIDAS", std::nullopt);
  SoundSettings s;
  s.rate = 11025;
  ASSERT_EQ(WriteSoundSettings(s), std::nullopt);
  SoundSettings read;
  EXPECT_EQ(ReadSoundSettings(read), std::nullopt);
  EXPECT_EQ(read, s);
}

}  // namespace
}  // namespace zemrak
