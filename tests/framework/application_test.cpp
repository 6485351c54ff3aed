/*
 * Runs the reader in-process on the fixture's headless machine and checks what is left behind:
 * exit code, console text, last pixels, and XMS and Arena space given back. Some tests go through
 * RunReader, which wraps RunProgram from start to exit; the others drive an Application themselves
 * with Init, a view or Run, and then Done. Keys, clicks and the window's closing are scripted
 * beforehand at times on the machine's clock in ms, so each script must be set before the code
 * that consumes it runs.
 */
#include "framework/application.h"

#include <gtest/gtest.h>

#include "display/image_primitives.h"
#include "display/mouse.h"
#include "runtime/banner.h"
#include "runtime/cp866.h"
#include "runtime/xms.h"
#include "shell/entry.h"
#include "shell/title_view.h"
#include "storage/arena.h"
#include "storage/picture_buffer.h"
#include "support/reader_fixture.h"

namespace zemrak {
namespace {

using test_support::kBackgroundColour;
using test_support::kTitleColour;
using test_support::PixelOf;
using test_support::ReaderFixture;

// The console writes the program's CP866 lines in the terminal's character set, UTF-8 here.
std::string Utf8Lines(const std::vector<std::string>& cp866_lines) {
  std::string text;
  for (const std::string& line : cp866_lines) text += Cp866ToUtf8(line) + "\n";
  return text;
}

struct RunResult {
  int exit_code;
  std::string out;
  std::string err;
};

// Runs the whole program in-process, on the fixture's machine.
RunResult RunReader(std::vector<std::string> parameters = {"/NoMusic"}) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Google Test allows one open capture per stream, so both are opened before this call and closed
  // by the GetCaptured calls after it; otherwise a second RunReader could not start its own.
  const int code = RunProgram(std::move(parameters));
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  return {code, out, err};  // the console wrote UTF-8
}

TEST(ApplicationStart, FailuresAreReportedInTextModeWithExitCode1) {
  struct Case {
    bool enough_memory;
    bool screen;
    std::string line;
  };
  const Case kCases[] = {
      {false, true, "ОШИБКА: Не хватает XMS-памяти. Нужно 5500Кб\n"},
      {false, false, "ОШИБКА: Не хватает XMS-памяти. Нужно 5500Кб\n"},  // memory first
      {true, false, "Не могу переключиться в режим VESA 640x480xHiColor\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ReaderFixture fixture;
    // One KB below kArenaKb is the largest amount that must still be refused, so the limit itself
    // is tested. Declared after the fixture, this driver is the one XmsFreeKb reports on below.
    XmsDriver xms(
        {.free_kb = static_cast<std::uint32_t>(c.enough_memory ? kArenaKb : kArenaKb - 1)});
    fixture.Machine().SetScreenAvailable(c.screen);
    const RunResult r = RunReader();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(r.out, "");
    // The same line for the desktop to show where no one reads standard error.
    EXPECT_EQ(fixture.Machine().Failures(),
              std::vector<std::string>{c.line.substr(0, c.line.size() - 1)});
    EXPECT_FALSE(fixture.Machine().ScreenOpen());
    EXPECT_EQ(XmsFreeKb(), c.enough_memory ? kArenaKb : kArenaKb - 1);  // the Arena given back
  }
}

TEST(ApplicationRun, TitleThenBackgroundUntilTheWindowCloses) {
  ReaderFixture fixture;
  const std::uint32_t free_kb = XmsFreeKb();
  // The key at 100 ms dismisses the title; the background then stays until the close at 400 ms,
  // which is why the clock must have reached at least 400 at the end.
  fixture.Machine().ScriptKey(100, 0x1E61);
  fixture.Machine().ScriptClose(400);
  const RunResult r = RunReader();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Utf8Lines(BannerLines()) + Utf8Lines(CreditLines()) + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fixture.Machine().Failures().empty());
  EXPECT_FALSE(fixture.Machine().ScreenOpen());
  EXPECT_EQ(XmsFreeKb(), free_kb);
  EXPECT_GE(fixture.Machine().NowMs(), 400u);
  // The last picture shown was the background, away from the cursor.
  EXPECT_EQ(fixture.Machine().PixelAt(20, 20), PixelOf(kBackgroundColour));
}

TEST(ApplicationRun, ReadErrorTakesTheApplicationDownBeforeTheReport) {
  ReaderFixture fixture;
  // A one-byte data file makes the first read fail, and the banner and credits of a normal run do
  // not appear on standard output.
  fixture.Dir().Write(kDataFileName, "Z");
  const std::uint32_t free_kb = XmsFreeKb();
  const RunResult r = RunReader();
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Runtime error 100: disk read error (zemrak6.dat)\n");
  EXPECT_EQ(fixture.Machine().Failures(),
            std::vector<std::string>{"Runtime error 100: disk read error (zemrak6.dat)"});
  EXPECT_FALSE(fixture.Machine().ScreenOpen());
  EXPECT_EQ(XmsFreeKb(), free_kb);  // the Arena given back
}

TEST(TitleView, ClosesOnAKeyOrALeftReleaseOnly) {
  struct Case {
    const char* what;
    std::function<void(HeadlessMachine&)> script;
    std::uint64_t closes_at_ms;
  };
  const Case kCases[] = {
      {"key", [](HeadlessMachine& m) { m.ScriptKey(300, 0x011B); }, 300},
      {"right click, then left",
       [](HeadlessMachine& m) {
         // A right click held from 100 to 150 ms must leave the title open. The left button goes
         // down at 300 and up 50 ms later, so closing at 350 shows that the release counts, not
         // the press.
         m.ScriptClick(100, 2, 50);
         m.ScriptClick(300, 1, 50);
       },
       350},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ReaderFixture fixture;
    Application application;
    application.Init();
    // Taken after Init, so what the application itself keeps in the Arena is not counted against
    // the title.
    const std::int32_t arena_before = Arena().GetSize();
    c.script(fixture.Machine());
    TitleView title;
    title.Init();
    title.Execute();
    EXPECT_EQ(fixture.Machine().NowMs(), c.closes_at_ms);
    EXPECT_EQ(fixture.Machine().PixelAt(20, 20), PixelOf(kTitleColour));
    EXPECT_EQ(Arena().GetSize(), arena_before);  // the picture's space given back
    application.Done();
  }
}

// A view that logs what happens to it, and whether the Arena was still there when it was
// finalised.
class LoggingView : public View {
 public:
  LoggingView(std::string name, std::vector<std::string>& log, std::uint16_t end_on_pass = 0)
      : name_(std::move(name)), log_(log), end_on_pass_(end_on_pass) {}
  void Done() override { log_.push_back("done " + name_ + (Arena().Ok ? " with arena" : "")); }
  void HandleEvent(Event& event) override {
    ++passes;
    // With end_on_pass 3, pass 1 sends CmEnd, pass 2 nothing and pass 3 CmClose. With the default
    // 0 neither is sent, because passes is already 1 at the first comparison.
    if (passes == 1 && end_on_pass_) AddCommand(event, CmEnd);
    if (passes == end_on_pass_) AddCommand(event, CmClose);
  }
  int passes = 0;

 private:
  std::string name_;
  // Held by reference, so the vector must outlive the view; the test declares its log before the
  // application for this reason.
  std::vector<std::string>& log_;
  int end_on_pass_;
};

TEST(ApplicationRun, CmEndGoesOnAndDoneReleasesViewsBeforeTheArena) {
  ReaderFixture fixture;
  std::vector<std::string> log;
  Application application;
  application.Init();
  const SharedPictures& pictures = TheSharedPictures();
  EXPECT_EQ(pictures.BackgroundPos, 0);
  EXPECT_LT(pictures.BackgroundPos, pictures.DimBackgroundPos);
  EXPECT_LT(pictures.DimBackgroundPos, pictures.ArticleBackdropPos);
  application.Insert(std::make_unique<LoggingView>("exit", log));
  application.Insert(std::make_unique<LoggingView>("info", log));
  auto cover = std::make_unique<LoggingView>("cover", log, 3);
  // Insert takes over the unique_ptr, so this plain pointer is kept to read passes, and only
  // before Done.
  LoggingView* cover_view = cover.get();
  application.Insert(std::move(cover));
  application.Run();
  EXPECT_EQ(cover_view->passes, 3);  // CmEnd in the first pass did not end it
  application.Done();
  // Views are finalised in reverse order of insertion, each while the Arena is still usable; only
  // afterwards is Arena().Ok false.
  EXPECT_EQ(log, (std::vector<std::string>{"done cover with arena", "done info with arena",
                                           "done exit with arena"}));
  EXPECT_FALSE(Arena().Ok);
  EXPECT_FALSE(fixture.Machine().ScreenOpen());
  EXPECT_FALSE(fixture.Machine().Mouse().HasHandler());
}

}  // namespace
}  // namespace zemrak
