// The background music as the program plays it, on the headless machine: the order of the sound
// system's operations, the option rules, the set-up screen driven by keys, the failures, and the
// sound rendered on the virtual clock.
#include "music/background_music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "display/font.h"
#include "music/module_player.h"
#include "music/text_screen.h"
#include "runtime/banner.h"
#include "runtime/cp866.h"
#include "sample/built_sample.h"
#include "shell/entry.h"
#include "support/reader_fixture.h"
#include "support/scoped_environment.h"

namespace zemrak {
namespace {

using test_support::ReaderFixture;

// Each code has the key's scan code in the high byte and its character in the low one, as the PC
// BIOS delivers keys: Enter is 0x1C with 0x0D. The arrows, Home and End have no character, so
// their low byte is 0.
constexpr std::uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kUp = 0x4800, kDown = 0x5000,
                        kLeft = 0x4B00, kRight = 0x4D00, kHome = 0x4700, kEnd = 0x4F00,
                        kSpace = 0x3920;

struct RunResult {
  int exit_code;
  std::string out;
  std::string err;
};

// Runs the program inside this process, so the machine's script has to be complete before the
// call, including the event that closes the window.
RunResult RunReader(std::vector<std::string> parameters) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = RunProgram(std::move(parameters));
  // Both captures are ended whatever the exit code is, because GoogleTest allows no second capture
  // of a stream while one is open.
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  return {code, out, err};
}

const std::vector<std::uint8_t>& SampleMusic() { return test_support::TheBuiltSample().music; }

// A reader's folder with the sample issue's music (unless told otherwise), its own settings
// folder and no "MIDAS".
struct MusicFolder {
  // The settings folder is only named here, not created, so a run starts without a settings file
  // unless the test writes one. Pointing XDG_CONFIG_HOME at it and clearing MIDAS keeps the
  // tester's own sound settings out of the results.
  explicit MusicFolder(bool with_module = true) {
    if (with_module) fixture.Dir().Write(kMusicFileName, SampleMusic());
    environment.Set("XDG_CONFIG_HOME", ConfigDir().string());
    environment.Set("MIDAS", std::nullopt);
  }
  HeadlessMachine& Machine() { return fixture.Machine(); }
  std::filesystem::path ConfigDir() { return fixture.Dir().Path() / "config"; }
  // Leaves the title screen at `title_ms` and closes the window at `close_ms`.
  void ScriptReading(std::uint64_t title_ms, std::uint64_t close_ms) {
    // Times are milliseconds on the machine's virtual clock, so a scripted minute costs no real
    // one.
    Machine().ScriptKey(title_ms, kSpace);
    Machine().ScriptClose(close_ms);
  }
  // Counts entries equal to the whole name, not ones that merely contain it.
  long Count(const std::string& call) {
    const auto& calls = Machine().Calls();
    return std::count(calls.begin(), calls.end(), call);
  }

  // Members are destroyed in reverse order, so the environment goes before the folder it points
  // into.
  ReaderFixture fixture;
  test_support::ScopedEnvironment environment;
};

class MusicTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test's body, so the tests can use the
  // sample's music without checking it themselves.
  void SetUp() override {
    ASSERT_TRUE(test_support::TheBuiltSample().error.empty())
        << test_support::TheBuiltSample().error;
  }
};

// Counts the samples beyond 300 on either side of zero. Positions and counts are in samples and
// not in frames, so one second of stereo at 48000 Hz is 96000.
std::size_t Loud(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count) {
  // Cuts the count to what is left: with 1000 samples, 500 asked for from 900 on become 100. The
  // inner minimum keeps the unsigned subtraction from wrapping round.
  count = std::min(count, samples.size() - std::min(from, samples.size()));
  return static_cast<std::size_t>(
      std::count_if(samples.begin() + from, samples.begin() + from + count,
                    [](std::int16_t s) { return s > 300 || s < -300; }));
}

// The console's UTF-8 of the banner and the credits.
std::string Epilogue() {
  // Made from BannerLines and CreditLines, so a change of their wording does not touch the tests,
  // which compare it with the whole of standard output.
  std::string text;
  for (const std::string& line : BannerLines()) text += Cp866ToUtf8(line) + "\n";
  for (const std::string& line : CreditLines()) text += Cp866ToUtf8(line) + "\n";
  return text + "\n";
}

TEST_F(MusicTest, PlaysFromBeforeTheApplicationUntilAfterItIsDown) {
  MusicFolder folder;
  HeadlessMachine& machine = folder.Machine();
  folder.ScriptReading(100, 2000);
  const RunResult r = RunReader({});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, Epilogue());
  EXPECT_EQ(r.err, "");
  // The full list in order: the sound is opened and playing before the screen opens, and it is
  // paused and closed only after the screen has closed.
  EXPECT_EQ(machine.Calls(), (std::vector<std::string>{"OpenAudio", "PlayAudio", "OpenScreen",
                                                       "CloseScreen", "PauseAudio", "CloseAudio"}));
  const AudioParameters& parameters = machine.OpenedAudio();
  EXPECT_EQ(parameters.sample_rate, 48000);
  EXPECT_EQ(parameters.channels, 2);
  EXPECT_EQ(parameters.buffer_frames, 1024);
  // Two seconds of music, and the first one is heard.
  const auto& sound = machine.RenderedAudio16();
  // Two seconds at 48000 frames of two samples are 192000 samples. The window closes at 2000 ms,
  // and the output may have rendered some more by then.
  EXPECT_GE(sound.size(), 2u * 48000 * 2);
  // More than 4800 of the 96000 samples in the first second must be loud, which is one in twenty.
  // Silence fails, while a quiet opening passes.
  EXPECT_GT(Loud(sound, 0, 48000 * 2), 48000u / 10);
}

TEST_F(MusicTest, TheSetUpScreenOnlyWithTheMusicOn) {
  struct Case {
    const char* what;
    std::vector<std::string> parameters;
    // The first pair is what the case sets up, the second what must follow from it.
    bool module, output;
    bool setup, music;
  };
  const Case kCases[] = {
      {"music on", {"/SetupMidas"}, true, true, true, true},
      {"with /NoMusic", {"/SetupMidas", "/NoMusic"}, true, true, false, false},
      {"without the module", {"-setupmidas"}, false, true, false, false},
      {"without an audio output", {"/SETUPMIDAS"}, true, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MusicFolder folder(c.module);
    folder.Machine().SetAudioOutputAvailable(c.output);
    folder.Machine().ScriptKey(50, kEsc);  // leaves the set-up, or else the title screen
    folder.ScriptReading(200, 400);
    const RunResult r = RunReader(c.parameters);
    // A missing module or a missing output is no failure: the program goes on without music.
    EXPECT_EQ(r.exit_code, 0);
    // The set-up screen is opened and closed on its own before the reader's screen, hence two
    // openings.
    EXPECT_EQ(folder.Count("OpenScreen"), c.setup ? 2 : 1);
    EXPECT_EQ(folder.Count("OpenAudio"), c.music ? 1 : 0);
    if (c.setup) {
      EXPECT_EQ(folder.Machine().Calls().front(), "OpenScreen") << "the set-up before the output";
    }
  }
}

// Reads the text screen back from the pixels: each cell's ink matched against the font.
std::vector<std::string> ReadText(const std::vector<std::uint16_t>& screen) {
  // Maps the 16 rows of a glyph, one byte each, to its character code.
  std::map<std::vector<std::uint8_t>, std::uint8_t> codes;
  // Counts down so that where several codes share a shape the lowest is written last and wins.
  for (int code = 255; code >= 0; --code) {
    const auto glyph = Glyph(Font8x16, static_cast<std::uint8_t>(code));
    codes[std::vector<std::uint8_t>(glyph.begin(), glyph.end())] = static_cast<std::uint8_t>(code);
  }
  // Entered after the loop, so an empty cell reads as a space whichever codes have an empty glyph.
  codes[std::vector<std::uint8_t>(16, 0)] = ' ';
  std::vector<std::string> lines;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < kTextColumns; ++column) {
      // The screen is 640 pixels wide, and the text begins kTextTop rows down. Pixel (3, 4) of the
      // cell in row 1, column 2 is at x = 19 and y = kTextTop + 20.
      const auto pixel = [&](int x, int y) {
        return screen[(kTextTop + row * 16 + y) * 640 + column * 8 + x];
      };
      // The cell's paper is its commonest colour.
      std::map<std::uint16_t, int> counts;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) ++counts[pixel(x, y)];
      }
      // Taking the majority makes the reading independent of the colours, so a highlighted line
      // reads like any other. A cell of one single colour has no ink and reads as a space.
      const std::uint16_t paper =
          std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
          })->first;
      std::vector<std::uint8_t> bits(16, 0);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          // The leftmost pixel is the highest bit: x = 0 sets 0x80 and x = 7 sets 0x01, to match
          // the rows of the font.
          if (pixel(x, y) != paper) bits[y] |= static_cast<std::uint8_t>(0x80 >> x);
        }
      }
      const auto it = codes.find(bits);
      // A shape that is not in the font shows as a question mark and does not end the reading.
      line += it == codes.end() ? '?' : static_cast<char>(it->second);
    }
    // Converted so that the rows can be compared with the UTF-8 literals of the tests, such as the
    // corner of the frame.
    lines.push_back(Cp866ToUtf8(line));
  }
  return lines;
}

// Looks within single rows, so a text that runs over two rows is not found.
bool Shows(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST_F(MusicTest, TheSetUpScreenIsDrivenByKeys) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    int rate;  // what the music then opens the output with
    bool stereo;
    bool saved;
  };
  // The set-up opens on "Use these settings", so Enter alone accepts the defaults. Home goes to
  // the output device and Down from there to the mixing rate, where Left twice gives 44100 and
  // then 32000. Right twice passes one higher rate and wraps to 8000. Enter on a line of values
  // accepts them too, and the last line, reached by End or by Up from the top, also saves.
  const Case kCases[] = {
      {"Enter uses the defaults", {kEnter}, 48000, true, false},
      {"two steps down the rates", {kHome, kDown, kLeft, kLeft, kEnter}, 32000, true, false},
      {"mono", {kHome, kDown, kDown, kRight, kEnter}, 48000, false, false},
      {"Esc keeps the settings", {kHome, kDown, kLeft, kEsc}, 48000, true, false},
      {"the rates wrap round", {kHome, kDown, kRight, kRight, kEnter}, 8000, true, false},
      {"save", {kHome, kDown, kLeft, kEnd, kEnter}, 44100, true, true},
      {"Up from the top is the last line",
       {kHome, kDown, kLeft, kHome, kUp, kEnter},
       44100,
       true,
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MusicFolder folder;
    HeadlessMachine& machine = folder.Machine();
    std::uint64_t at = 10;
    std::vector<std::vector<std::uint16_t>> snapshots;
    // Keeps a copy of the screen as it is at that moment, since the machine goes on drawing
    // afterwards.
    const auto snapshot = [&] { snapshots.push_back(machine.Screen()); };
    machine.ScriptLook(at, snapshot);
    // The first look is at 10 ms and the keys follow at 20, 30 and so on, so that look sees the
    // screen untouched.
    for (const std::uint16_t key : c.keys) machine.ScriptKey(at += 10, key);
    // Halfway between the last two events, because the last key leaves the set-up and its screen
    // would be gone. With a single key this is 15 ms, after the first look at 10 and before the
    // key at 20.
    machine.ScriptLook(at - 5, snapshot);  // before the last key
    // Counted from the last key, so the space that leaves the title screen comes after the set-up
    // however many keys the case has.
    folder.ScriptReading(at + 200, at + 400);
    const RunResult r = RunReader({"/SetupMidas"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(machine.OpenedAudio().sample_rate, c.rate);
    EXPECT_EQ(machine.OpenedAudio().channels, c.stereo ? 2 : 1);
    const auto file = folder.ConfigDir() / "zemrak" / "sound.conf";
    // The folder is new for each case, so the file can only come from this run's own saving.
    EXPECT_EQ(std::filesystem::exists(file), c.saved);
    if (c.saved) {
      SoundSettings read;
      // No value means no error. The file is found through XDG_CONFIG_HOME, which the folder still
      // holds at this point.
      EXPECT_EQ(ReadSoundSettings(read), std::nullopt);
      EXPECT_EQ(read.rate, c.rate);
    }
    // Both looks must have run before their pictures are used; a look that was never reached would
    // leave the list short.
    ASSERT_EQ(snapshots.size(), 2u);
    const auto first = ReadText(snapshots[0]);
    EXPECT_TRUE(Shows(first, "Sound set-up")) << first[4];
    EXPECT_TRUE(Shows(first, "Output device        < the default output >"));
    EXPECT_TRUE(Shows(first, "Mixing rate          < 48000 Hz >"));
    EXPECT_TRUE(Shows(first, "Output mode          < stereo >"));
    EXPECT_TRUE(Shows(first, "Stereo separation    < 70 % >"));
    EXPECT_TRUE(Shows(first, "Filter               < cubic >"));
    EXPECT_TRUE(Shows(first, "Volume               < 100 % >"));
    EXPECT_TRUE(Shows(first, "╔")) << "a frame";
    EXPECT_TRUE(Shows(first, "Esc: keep the old settings"));
    // A case that ends at the default rate would show the same text as the first look, so it is
    // left out.
    if (c.rate != 48000) {
      const auto last = ReadText(snapshots[1]);
      EXPECT_TRUE(Shows(last, "< " + std::to_string(c.rate) + " Hz >"));
    }
  }
}

TEST_F(MusicTest, TheSetUpPlaysATestTone) {
  MusicFolder folder;
  HeadlessMachine& machine = folder.Machine();
  machine.ScriptKey(10, kUp);  // from "Use these settings" to "Play a test tone"
  machine.ScriptKey(20, kEnter);
  machine.ScriptKey(1000, kEsc);
  folder.ScriptReading(1100, 1500);
  const RunResult r = RunReader({"/SetupMidas"});
  EXPECT_EQ(r.exit_code, 0);
  // The tone opens and closes the output while the set-up screen is still up. The music then opens
  // it anew, so the two do not hold it at once.
  EXPECT_EQ(machine.Calls(),
            (std::vector<std::string>{"OpenScreen", "OpenAudio", "PlayAudio", "PauseAudio",
                                      "CloseAudio", "CloseScreen", "OpenAudio", "PlayAudio",
                                      "OpenScreen", "CloseScreen", "PauseAudio", "CloseAudio"}));
  // Half a second of tone at the start of what was rendered, loud but never clipped.
  const auto& sound = machine.RenderedAudio16();
  // 48000 samples are 24000 stereo frames, half a second at 48000 Hz.
  ASSERT_GE(sound.size(), 48000u);
  // Leaves out 4800 samples, or 50 ms, at either end of the tone, so a soft start or finish does
  // not count. More than half of the rest must be loud.
  EXPECT_GT(Loud(sound, 4800, 38400), 38400u / 2);
  const auto peak = *std::max_element(sound.begin(), sound.begin() + 48000);
  // The peak has to lie from 7000 to 8000, a little under a quarter of the 16-bit range.
  EXPECT_GE(peak, 7000);
  EXPECT_LE(peak, 8000);
}

// An output remembered in the settings file that is gone since (unplugged) gives way to the
// default output, with one line on standard error; one named in the variable for this run is
// the user's choice, and its absence a failure.
TEST_F(MusicTest, ARememberedOutputNoLongerThereGivesWayToTheDefaultOne) {
  struct Case {
    const char* what;
    std::vector<std::string> outputs;
    // Written to the settings file as it stands. The device name has quotes because it contains a
    // space.
    std::string settings_file;
    std::string opened_device;
    std::string err;
  };
  const Case kCases[] = {
      {"gone",
       {"Built-in Audio"},
       "device=\"USB Headset\" rate=44100\n",
       "",
       "zemrak: the audio output \"USB Headset\" is not there; the music plays through the "
       "default output\n"},
      {"there",
       {"Built-in Audio", "USB Headset"},
       "device=\"USB Headset\" rate=44100\n",
       "USB Headset",
       ""},
      {"the default", {"Built-in Audio"}, "rate=44100\n", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MusicFolder folder;
    folder.Machine().SetAudioOutputNames(c.outputs);
    // The folder has to exist first, as MusicFolder only names it.
    std::filesystem::create_directories(folder.ConfigDir() / "zemrak");
    folder.fixture.Dir().Write("config/zemrak/sound.conf", c.settings_file);
    folder.ScriptReading(100, 1000);
    const RunResult r = RunReader({});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, Epilogue());
    // Compared in full, so the cases with nothing to report must leave standard error empty.
    EXPECT_EQ(r.err, c.err);
    // An empty name stands for the default output.
    EXPECT_EQ(folder.Machine().OpenedAudio().device, c.opened_device);
    EXPECT_EQ(folder.Machine().OpenedAudio().sample_rate, 44100);  // the rest of the file holds
    // Sound has to be heard in the first case too, where the remembered output gave way to
    // another.
    EXPECT_GT(Loud(folder.Machine().RenderedAudio16(), 0, 44100 * 2), 44100u / 10);
  }
}

TEST_F(MusicTest, FailuresEndTheProgramInTextModeWithExitCode1) {
  struct Case {
    const char* what;
    // No value leaves the variable unset, which is different from an empty one.
    std::optional<std::string> midas;
    std::string settings_file;
    std::string module;  // empty: the sample's
    std::vector<std::string> parameters;
    // The start of the message. CONF stands for the path of the settings file, which is known only
    // once the temporary folder exists.
    std::string line;
  };
  const Case kCases[] = {
      {"a bad variable",
       "rate=fast",
       "",
       "",
       {},
       "MIDAS parser error: the MIDAS variable: \"rate=fast\": the mixing rate must be a whole "
       "number of Hz from 8000 to 192000\n"},
      {"a bad variable before the set-up",
       "volume=11O",
       "",
       "",
       {"/SetupMidas"},
       "MIDAS parser error: the MIDAS variable: \"volume=11O\": the volume must be a percentage "
       "from 0 to 100\n"},
      {"a bad settings file",
       std::nullopt,
       "rate=22050\nmode=quad\n",
       "",
       {},
       "MIDAS parser error: CONF line 2: \"mode=quad\": the mode must be mono or stereo\n"},
      {"an output not there",
       "device=\"Nowhere\"",
       "",
       "",
       {},
       "MIDAS Error: the audio output \"Nowhere\" cannot be opened: no audio output named "
       "\"Nowhere\"\n"},
      {"no module in the file",
       std::nullopt,
       "",
       "not a module at all",
       {},
       "MIDAS Error: zemrak6.s3m is not a module the player can read"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MusicFolder folder;
    // Replaces the sample's module that the constructor has already written.
    if (!c.module.empty()) folder.fixture.Dir().Write(kMusicFileName, c.module);
    folder.environment.Set("MIDAS", c.midas);
    const auto conf = folder.ConfigDir() / "zemrak" / "sound.conf";
    if (!c.settings_file.empty()) {
      std::filesystem::create_directories(conf.parent_path());
      folder.fixture.Dir().Write("config/zemrak/sound.conf", c.settings_file);
    }
    // These events end the run even if it gets as far as a screen, so a failure that is not
    // noticed shows in the checks below and does not leave the test waiting.
    folder.Machine().ScriptKey(50, kEsc);
    folder.Machine().ScriptClose(400);
    const RunResult r = RunReader(c.parameters);
    std::string line = c.line;
    if (const auto at = line.find("CONF"); at != std::string::npos) {
      line.replace(at, 4, conf.string());
    }
    EXPECT_EQ(r.exit_code, 1);
    // Only the start is compared, because the case without a usable module leaves the end of its
    // line open.
    EXPECT_EQ(r.err.substr(0, line.size()), line);
    // One newline means one line, so the failure is reported once and with nothing added.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The banner and the credits belong to a normal end and must not follow a failure.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(folder.Machine().ScreenOpen());
    EXPECT_FALSE(folder.Machine().AudioOpen());
    EXPECT_EQ(folder.Count("OpenScreen"), 0) << "before any screen";
  }
}

TEST_F(MusicTest, AnOutputThatDisappearsStopsTheMusicAndTheReadingGoesOn) {
  MusicFolder folder;
  HeadlessMachine& machine = folder.Machine();
  machine.ScriptAudioOutputLost(500);
  folder.ScriptReading(100, 3000);
  const RunResult r = RunReader({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Epilogue());
  // The clock has to reach the scripted close, which shows that losing the output at 500 ms did
  // not end the reading.
  EXPECT_GE(machine.NowMs(), 3000u);
  // Half a second of music, no more.
  EXPECT_LE(machine.RenderedAudio16().size(), (24000u + 1024) * 2);
  // Half a second is 24000 frames, or 48000 samples. The bound above allows one buffer of 1024
  // frames more, since the sound is rendered in whole buffers and the loss may fall inside one.
  EXPECT_GE(machine.RenderedAudio16().size(), 24000u * 2);
}

// The longest run of near-silent samples in `samples` from `from` on, `count` of them.
std::size_t LongestSilence(const std::vector<std::int16_t>& samples, std::size_t from,
                           std::size_t count) {
  std::size_t longest = 0, run = 0;
  // Stops at the end of the samples when the range reaches past it; a start beyond the end gives
  // 0.
  for (std::size_t i = from; i < std::min(samples.size(), from + count); ++i) {
    // One sample at 64 or beyond ends the run, so this measures unbroken quiet and not the total
    // of it.
    run = (samples[i] > -64 && samples[i] < 64) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST_F(MusicTest, TheModuleRepeatsWithoutAGap) {
  std::string error;
  auto own = ModulePlayer::Load(SampleMusic(), error);
  ASSERT_TRUE(own) << error;
  const double seconds = own->DurationSeconds();
  // The window below begins three seconds before the end, so the module has to be longer than
  // that.
  ASSERT_GT(seconds, 10);
  // The module's own longest silence, played once through as the settings below play it.
  constexpr int kRate = 8000;
  // Must match the MIDAS variable set below, as the lengths of silence can be compared only at the
  // same rate and with the same number of channels.
  SoundSettings settings;
  settings.stereo = false;
  settings.rate = kRate;
  own->Configure(settings);
  // Mono, so one sample for each frame: a module of 60 seconds would take 480000.
  std::vector<std::int16_t> once(static_cast<std::size_t>(seconds * kRate));
  own->Render(once.data(), once.size(), 1, kRate);
  const std::size_t own_silence = LongestSilence(once, 0, once.size());

  MusicFolder folder;
  folder.environment.Set("MIDAS", "rate=8000 mode=mono");
  const auto end_ms = static_cast<std::uint64_t>(seconds * 1000);
  // Four seconds past the end of the module, which leaves room for the three that the checks need
  // after it.
  folder.ScriptReading(100, end_ms + 4000);
  const RunResult r = RunReader({});
  ASSERT_EQ(r.exit_code, 0);
  const auto& sound = folder.Machine().RenderedAudio16();
  ASSERT_GE(sound.size(), static_cast<std::size_t>((seconds + 3) * kRate));
  // Across the end and back to the start: no silence longer than the module's own.
  const std::size_t across =
      LongestSilence(sound, static_cast<std::size_t>((seconds - 3) * kRate), 6 * kRate);
  // The window runs from three seconds before the end to three after it. The allowance of 80
  // samples, 10 ms at this rate, covers small shifts where the end meets the start.
  EXPECT_LE(across, own_silence + kRate / 100) << "own " << own_silence;
  // Catches music that stops at the end of a module whose own longest silence is long enough to
  // hide it. Of the 16000 samples after the loop more than 800 must be loud.
  EXPECT_GT(Loud(sound, static_cast<std::size_t>(seconds * kRate), 2 * kRate),
            std::size_t(kRate) / 10)
      << "silence after the loop";
}

}  // namespace
}  // namespace zemrak
