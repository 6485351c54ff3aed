/*
 * These tests pin down the window settings from three sides: the text form, where the file lives,
 * and what loading and saving do on a real disk. The text cases call the parser and formatter
 * directly. The others go through the environment, because the settings path is worked out from
 * XDG_CONFIG_HOME and HOME, which a scoped helper swaps and puts back. A parser message reappears
 * on stderr behind a fixed prefix when a damaged file is loaded, so its wording is checked in both
 * places.
 */
#include "sdl/window_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace zemrak {
namespace {

using test_support::TempDir;

TEST(WindowSettings, ReadsWhatItWritesAndRefusesDamage) {
  for (const WindowSettings& settings :
       {WindowSettings{}, WindowSettings{.scale = 1, .fullscreen = false},
        WindowSettings{.scale = 3, .fullscreen = true},
        WindowSettings{.scale = kMaxWindowScale, .fullscreen = false},
        WindowSettings{.scale = 2, .fullscreen = true, .fit = ScreenFit::Sharp}}) {
    std::string problem;
    // The streamed text is evaluated only after the comparison has failed, so it shows the
    // parser's reason.
    EXPECT_EQ(ParseWindowSettings(FormatWindowSettings(settings), &problem), settings) << problem;
  }

  // An empty settings means the text is refused, and problem is then the exact message; for
  // accepted text problem stays "".
  struct Case {
    std::string_view text;
    std::optional<WindowSettings> settings;
    const char* problem;
  };
  const Case cases[] = {
      {"", WindowSettings{}, ""},
      {"# a comment\n\n  scale = 2 \r\nfullscreen=yes", WindowSettings{2, true}, ""},
      {"fullscreen=no\n", WindowSettings{0, false}, ""},
      {"fit=sharp\nfullscreen=yes\n", WindowSettings{0, true, ScreenFit::Sharp}, ""},
      {"fit=whole\n", WindowSettings{0, false, ScreenFit::Whole}, ""},
      {"fit=smooth\n", std::nullopt, "line 1: fit is neither whole nor sharp"},
      {"fit=sharp\nfit=sharp\n", std::nullopt, "line 2: fit given twice"},
      {"scale=0\n", std::nullopt, "line 1: scale is not a whole number from 1 to 16"},
      {"scale=17\n", std::nullopt, "line 1: scale is not a whole number from 1 to 16"},
      {"scale=2x\n", std::nullopt, "line 1: scale is not a whole number from 1 to 16"},
      {"scale=-1\n", std::nullopt, "line 1: scale is not a whole number from 1 to 16"},
      {"scale=99999999999999999999\n", std::nullopt,
       "line 1: scale is not a whole number from 1 to 16"},
      {"\nscale=2\nscale=3\n", std::nullopt, "line 3: scale given twice"},
      {"fullscreen=1\n", std::nullopt, "line 1: fullscreen is neither yes nor no"},
      {"fullscreen=yes\nfullscreen=no\n", std::nullopt, "line 2: fullscreen given twice"},
      {"colour=red\n", std::nullopt, "line 1: unknown setting \"colour\""},
      {"scale 2\n", std::nullopt, "line 1: not a setting (name=value)"},
      {std::string_view("\x89PNG\r\n\x1a\n\0\0", 10), std::nullopt,
       "line 1: not a setting (name=value)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Fresh for each case, so a message from an earlier one cannot leak into the check below.
    std::string problem;
    EXPECT_EQ(ParseWindowSettings(c.text, &problem), c.settings);
    EXPECT_EQ(problem, c.problem);
  }
}

// XDG_CONFIG_HOME and HOME set for one test and put back after it.
class SettingsEnvironment {
 public:
  // The initialisers run before the body, so the old values are saved before either variable is
  // overwritten.
  SettingsEnvironment(const char* config_home, const char* home)
      : config_(Get("XDG_CONFIG_HOME")), home_(Get("HOME")) {
    Set("XDG_CONFIG_HOME", config_home);
    Set("HOME", home);
  }
  ~SettingsEnvironment() {
    Set("XDG_CONFIG_HOME", config_ ? config_->c_str() : nullptr);
    Set("HOME", home_ ? home_->c_str() : nullptr);
  }

 private:
  // Returns a copy, since a later setenv may invalidate the pointer getenv gave.
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  // Null removes the variable, while "" sets it to empty; the path test needs both.
  static void Set(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Without a value the variable was unset, and the destructor unsets it again instead of leaving
  // it empty.
  std::optional<std::string> config_, home_;
};

TEST(WindowSettings, LiveInTheConfigurationFolder) {
  {
    SettingsEnvironment environment("/somewhere/config", "/home/reader");
    EXPECT_EQ(WindowSettingsPath(), "/somewhere/config/zemrak/window.conf");
  }
  // Unset, empty and relative values all fall back to .config under HOME. The cast gives the list
  // one element type; a bare nullptr would not deduce as const char*.
  for (const char* config : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    SettingsEnvironment environment(config, "/home/reader");
    EXPECT_EQ(WindowSettingsPath(), "/home/reader/.config/zemrak/window.conf");
  }
  SettingsEnvironment environment(nullptr, nullptr);
  EXPECT_EQ(WindowSettingsPath(), "");
  EXPECT_EQ(LoadWindowSettings(), WindowSettings{});  // nothing to read, nothing said
  SaveWindowSettings({.scale = 2});                   // nowhere to write, nothing done
}

TEST(WindowSettings, AreKeptAndADamagedOrUnreadableFileIsIgnoredWithOneLine) {
  TempDir dir;
  const std::string config = (dir.Path() / "config").string();
  SettingsEnvironment environment(config.c_str(), "/nonexistent");
  const std::filesystem::path file = dir.Path() / "config" / "zemrak" / "window.conf";

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadWindowSettings(), WindowSettings{});  // no file yet: silent
  SaveWindowSettings({.scale = 3, .fullscreen = true});
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(LoadWindowSettings(), (WindowSettings{.scale = 3, .fullscreen = true}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Only the file is left in the folder, no half-written copy beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

  const std::string ignoring = "zemrak: ignoring the window settings in " + file.string() + ": ";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load. The valid scale=3 is dropped along with the bad line: the result is all defaults.
  std::ofstream(file) << "scale=3\nfullscreen=maybe\n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadWindowSettings(), WindowSettings{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            ignoring + "line 2: fullscreen is neither yes nor no\n");

  // One long comment line, which the parser would accept, so only the size can cause the refusal.
  std::ofstream(file) << std::string(5000, '#');
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadWindowSettings(), WindowSettings{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), ignoring + "too large\n");

  // The file has to go first, as a directory cannot be created over it.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadWindowSettings(), WindowSettings{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), ignoring + "not a file\n");

  // A configuration folder that is a file cannot take the settings, even for the superuser.
  dir.Write("blocked", "");
  const std::string blocked = (dir.Path() / "blocked").string();
  // Nested inside the first environment and destroyed before it, so the original values are
  // restored last.
  SettingsEnvironment blocked_environment(blocked.c_str(), "/nonexistent");
  ::testing::internal::CaptureStderr();
  SaveWindowSettings({.scale = 1});
  const std::string said = ::testing::internal::GetCapturedStderr();
  // rfind from position 0 can match only at the start, making this a prefix check; the reason that
  // follows is left open.
  EXPECT_EQ(
      said.rfind("zemrak: cannot keep the window settings in " + blocked + "/zemrak/window.conf: ",
                 0),
      0u)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

}  // namespace
}  // namespace zemrak
