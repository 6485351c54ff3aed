// zemrak-play, run as a program on the sample issue: the script's inputs reach the reader, its
// captures are the screen as it then stands, and the reader's output and exit code come through.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine/screen_png.h"
#include "sample/built_sample.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::RunProcess;
using test_support::ToolPath;

const std::string kPlay = ToolPath("zemrak-play");

TEST(ZemrakPlayTest, RunsTheScriptAndCapturesTheScreen) {
  test_support::TempDir dir;
  dir.Write("play.txt",
            "# the title, the cover, the first section\n"
            "at 300 shot title.png\n"
            "at 500 key Space\n"
            "at 900 shot cover.png\n"
            "at 900 shot small.png\n"
            "at 1000 key Enter\n"
            "at 2000 shot section.png\n"
            "at 2100 key Esc\n"
            "at 2600 shot back.png\n"
            "at 3000 close\n");
  // The reader's own switch, /NoMusic, stands between two options of the tool, so this run also
  // shows that the two kinds may be mixed.
  const auto r = RunProcess(kPlay,
                            {"--script", (dir.Path() / "play.txt").string(), "/NoMusic", "--shots",
                             (dir.Path() / "shots").string()},
                            test_support::SampleIssueDir());
  // Without a finished run there are no captures to read, so this stops the test and prints what
  // the program complained of.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Кодинг"), std::string::npos) << r.out;  // the credits, as the reader ends

  std::map<std::string, PngPixels> shots;
  for (const char* name : {"title", "cover", "section", "back"}) {
    const auto png = ReadPixelsPng(dir.Path() / "shots" / (std::string(name) + ".png"));
    // The picture is dereferenced just below, so a missing or unreadable file has to end the test
    // here.
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, 480);
    shots[name] = *png;
  }
  EXPECT_NE(shots["title"].pixels, shots["cover"].pixels);
  EXPECT_NE(shots["cover"].pixels, shots["section"].pixels);
  // The section's panel covers the menu; Esc closes it and the menu shows as it was (the
  // animated items below it move on).
  const auto menu = [&](const std::string& name) {
    // Copies columns 100 to 539 of rows 100 to 299, 88,000 pixels, out of a 640-pixel-wide screen.
    // The first one, at x = 100, y = 100, has index 100 * 640 + 100 = 64,100.
    std::vector<std::uint16_t> out;
    for (int y = 100; y < 300; ++y) {
      for (int x = 100; x < 540; ++x) out.push_back(shots[name].pixels[std::size_t(y) * 640 + x]);
    }
    return out;
  };
  // Both checks are needed: if Enter had done nothing, the menu would also be the same after Esc,
  // and the second check alone would pass.
  EXPECT_NE(menu("cover"), menu("section"));
  EXPECT_EQ(menu("cover"), menu("back"));
}

// A capture observes and changes nothing: with the pointer resting on the exit item (whose waits
// pace the cover), captures every 5 ms and every 500 ms show the same screens at the same times.
TEST(ZemrakPlayTest, CapturesEvery5msAndEvery500msShowTheSameScreens) {
  test_support::TempDir dir;
  constexpr int kFromMs = 1000, kToMs = 4000;
  const auto script = [&](int every_ms) {
    std::string text = "at 500 key Space\nat 1000 move 60 400\n";
    for (int t = kFromMs; t <= kToMs; t += every_ms) {
      text += "at " + std::to_string(t) + " shot " + std::to_string(t) + ".png\n";
    }
    return text + "at 4500 close\n";
  };
  std::map<int, std::map<int, std::vector<std::uint16_t>>> shots;  // by capture interval, time
  for (const int every_ms : {500, 5}) {
    SCOPED_TRACE(every_ms);
    const std::string name = "every" + std::to_string(every_ms);
    dir.Write(name + ".txt", script(every_ms));
    const auto r = RunProcess(kPlay,
                              {"--script", (dir.Path() / (name + ".txt")).string(), "--shots",
                               (dir.Path() / name).string(), "/NoMusic"},
                              test_support::SampleIssueDir());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (int t = kFromMs; t <= kToMs; t += 500) {
      const auto png = ReadPixelsPng(dir.Path() / name / (std::to_string(t) + ".png"));
      ASSERT_TRUE(png) << t;
      shots[every_ms][t] = png->pixels;
    }
  }
  for (int t = kFromMs; t <= kToMs; t += 500) {
    EXPECT_TRUE(shots[5][t] == shots[500][t]) << "the screens at " << t << " ms differ";
  }
  // The session moves on between the captures it compares (the animated items).
  EXPECT_NE(shots[500][kFromMs], shots[500][kFromMs + 500]);
}

TEST(ZemrakPlayTest, CapturesTakeTheSizeAsked) {
  test_support::TempDir dir;
  dir.Write("play.txt", "at 500 key Space\nat 900 shot full.png\n");
  // Runs one script with extra size arguments. Both runs write shots/full.png, so the first
  // picture must be read into memory before the second run replaces it.
  const auto run = [&](const std::vector<std::string>& size) {
    std::vector<std::string> args = {"--script", (dir.Path() / "play.txt").string(), "--shots",
                                     (dir.Path() / "shots").string()};
    args.insert(args.end(), size.begin(), size.end());
    return RunProcess(kPlay, args, test_support::SampleIssueDir());
  };
  ASSERT_EQ(run({}).exit_code, 0);
  const auto big = ReadPixelsPng(dir.Path() / "shots/full.png");
  ASSERT_EQ(run({"--size", "320x240"}).exit_code, 0);
  const auto small = ReadPixelsPng(dir.Path() / "shots/full.png");
  ASSERT_TRUE(big && small);
  ASSERT_EQ(small->width, 320);
  ASSERT_EQ(small->height, 240);
  // Samples 35 rows of 64 columns. Each small pixel must be the lower right one of its 2 x 2 block
  // in the big picture: x = 5, y = 7 is compared with x = 11, y = 15. The last sample, x = 315, y
  // = 238, reads x = 631, y = 477, still inside 640 x 480.
  for (int y = 0; y < 240; y += 7) {
    for (int x = 0; x < 320; x += 5) {
      ASSERT_EQ(small->pixels[std::size_t(y) * 320 + x],
                big->pixels[std::size_t(2 * y + 1) * 640 + 2 * x + 1])
          << x << "," << y;
    }
  }
}

// The session that makes the README's pictures runs on the bundled issue and captures, each in
// a view of its own, exactly the pictures the README's folder holds.
TEST(ZemrakPlayTest, TheReadmesSessionMakesTheReadmesPictures) {
  const fs::path folder = fs::path(ZEMRAK_SOURCE_DIR) / "docs" / "screenshots";
  std::set<std::string> kept;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // The folder also holds the script itself, so only the PNG files count as pictures.
    if (entry.path().extension() == ".png") kept.insert(entry.path().filename().string());
  }
  test_support::TempDir dir;
  const auto r = RunProcess(kPlay,
                            {"--script", (folder / "screenshots.play").string(), "--shots",
                             dir.Path().string(), "/NoMusic"},
                            test_support::SampleIssueDir());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::set<std::string> made;
  // A set of whole screens: two captures with the same pixels become one entry, and the size check
  // below then fails.
  std::set<std::vector<std::uint16_t>> screens;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    made.insert(entry.path().filename().string());
    const auto png = ReadPixelsPng(entry.path());
    ASSERT_TRUE(png) << entry.path();
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, 480);
    screens.insert(png->pixels);
  }
  EXPECT_EQ(made, kept);
  EXPECT_EQ(screens.size(), made.size());
  // Two empty sets would be equal too; this keeps the test from passing when there are no pictures
  // at all.
  EXPECT_GE(made.size(), 3u);
}

TEST(ZemrakPlayTest, MistakesAndTheReadersOwnEnds) {
  test_support::TempDir dir;
  // One script that presses every listed key at the same moment. Its case below expects the
  // reader's exit code and not 2, which shows that each of these names was accepted.
  std::string every_key;
  for (const char* key :
       {"Enter", "Esc", "Space", "Tab", "Up",  "Down", "Left", "Right", "PgUp", "PgDn", "Home",
        "End",   "F1",  "F5",    "F10", "F11", "F12",  "a",    "Z",     "0",    "9"}) {
    every_key += "at 10 key " + std::string(key) + "\n";
  }
  dir.Write("keys.txt", every_key);
  dir.Write("bad-key.txt", "at 10 key Enter\nat 20 key Return\n");
  dir.Write("bad-step.txt", "at 10 jump\n");
  dir.Write("bad-time.txt", "after 10 close\n");
  // Columns run from 0 to 639, so 640 is the first value outside the screen.
  dir.Write("bad-move.txt", "at 10 move 640 10\n");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* err_starts;  // nullptr: none
    const char* out_has;     // nullptr: not looked at
  };
  const Case cases[] = {
      // No data file in the folder: the reader's own message and exit code, after the script
      // was read.
      {{"--script", "keys.txt"}, 255, nullptr, "Ошибка: не могу открыть файл данных"},
      {{"/?"}, 0, nullptr, "/NoMusic"},
      {{"--script", "bad-key.txt"},
       2,
       "zemrak-play: bad-key.txt: line 2: unknown key 'Return'",
       nullptr},
      {{"--script", "bad-step.txt"},
       2,
       "zemrak-play: bad-step.txt: line 1: unknown step 'jump'",
       nullptr},
      {{"--script", "bad-time.txt"},
       2,
       "zemrak-play: bad-time.txt: line 1: expected 'at MILLISECONDS'",
       nullptr},
      {{"--script", "bad-move.txt"},
       2,
       "zemrak-play: bad-move.txt: line 1: 'move' needs a pixel",
       nullptr},
      {{"--script", "missing.txt"}, 2, "zemrak-play: cannot open missing.txt", nullptr},
      {{"--size", "big"}, 2, "zemrak-play: --size needs WIDTHxHEIGHT", nullptr},
      {{"--bogus"}, 2, "zemrak-play: unknown option '--bogus'", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    // The folder is the working directory of the run, which is why the cases can name their
    // scripts without a path.
    const auto r = RunProcess(kPlay, c.args, dir.Path());
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.err_starts != nullptr) {
      EXPECT_TRUE(r.err.starts_with(c.err_starts)) << r.err;
    }
    if (c.out_has != nullptr) {
      // The text may come on either stream, so both are searched as one.
      EXPECT_NE((r.out + r.err).find(c.out_has), std::string::npos) << r.out << r.err;
    }
  }
}

}  // namespace
}  // namespace zemrak
