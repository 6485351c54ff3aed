// The bundled sample issue read from the title to the exit item on the headless machine, through
// every kind of screen: the cover, a section list, an article and a link in it, an export, a
// chart, a nested section and the information panel.
#include <gtest/gtest.h>

#include <filesystem>

#include "display/image_primitives.h"
#include "display/keyboard.h"
#include "navigation/section_view.h"
#include "runtime/banner.h"
#include "runtime/cp866.h"
#include "sample/built_sample.h"
#include "support/issue_session.h"

namespace zemrak {
namespace {

using namespace test_support;

TEST(IssueWalk, TheSampleFromTheTitleToTheExitItem) {
  const BuiltSample& sample = TheBuiltSample();
  ASSERT_EQ(sample.error, "");
  const IndexedPictureRecord background = sample.Picture(sample.header.BackgroundPicture);
  const auto cover_at = [&](int x, int y) {
    const std::uint8_t i = background.At(x, y);
    return PaletteToPixel(background.Palette[3 * i], background.Palette[3 * i + 1],
                          background.Palette[3 * i + 2]);
  };
  IssueSession s(sample.data_file);
  std::uint64_t t = 300;
  const auto key = [&](std::uint16_t k, std::uint64_t then_ms = 300) {
    s.Key(t, k);
    t += then_ms;
  };
  const auto look = [&](std::function<void()> check) {
    s.Look(t, std::move(check));
    t += 50;
  };
  std::vector<std::string> seen;
  const auto saw = [&](std::string what, bool ok) {
    if (!ok) seen.push_back(what);
  };

  look([&] { saw("the cover", s.At({600, 40}) == cover_at(600, 40)); });
  // Редакция: a heading first, then "От редакции", which has links.
  key(kKeyEnter);
  look([&] {
    saw("the panel's light edge", s.At({kPanelLeft, 150}) == kPanelLightEdge);
    saw("the panel's darkened background",
        s.At({kPanelRight - 4, 300}) == DarkenPixel(cover_at(kPanelRight - 4, 300)));
  });
  key(kKeyDown);
  key(kKeyEnter, 600);
  Pixel article_corner = 0;
  look([&] {
    article_corner = s.At({320, 8});
    saw("the article over the cover", s.At({kPanelLeft, 150}) != kPanelLightEdge);
  });
  key(kKeyTab);
  key(kKeyEnter, 600);  // the first link: another article, full screen
  look([&] { saw("the linked article", s.At({320, 8}) == article_corner); });
  key(kKeyEsc, 500);
  key(kKeyF2, 500);  // export
  key(kKeyEsc, 500);
  look([&] {
    saw("the list again after the article", s.At({kPanelLeft, 150}) == kPanelLightEdge);
  });
  key(kKeyEsc);
  look([&] { saw("the cover again", s.At({kPanelLeft, 150}) == cover_at(kPanelLeft, 150)); });
  // Железо: its fifth entry is the chart.
  key(kKeyDown);
  key(kKeyEnter);
  for (int i = 0; i < 4; ++i) key(kKeyDown, 100);
  key(kKeyEnter, 3600);  // the strips and five bars take 3.4 s
  look([&] { saw("the chart over the list", s.At({kPanelLeft, 150}) != kPanelLightEdge); });
  key(kKeyEsc, 800);
  look([&] { saw("the list after the chart", s.At({kPanelLeft, 150}) == kPanelLightEdge); });
  key(kKeyEsc);
  // Программы: its fifth entry is a nested section.
  key(kKeyDown);
  key(kKeyEnter);
  for (int i = 0; i < 3; ++i) key(kKeyDown, 100);
  key(kKeyEnter);
  look([&] { saw("the nested list", s.At({kPanelLeft, 150}) == kPanelLightEdge); });
  key(kKeyEsc);
  key(kKeyEsc);
  look([&] {
    saw("the cover after the lists", s.At({kPanelLeft, 150}) == cover_at(kPanelLeft, 150));
  });
  // The information panel, from the cover's F1.
  key(kKeyF1, 2500);
  look([&] { saw("the information panel", s.At({100, 470}) != cover_at(100, 470)); });
  key(kKeyEsc, 2500);
  look([&] { saw("the cover after the panel", s.At({100, 250}) == cover_at(100, 250)); });
  // The information sign clicked: the panel, and after it the cover with its highlight (entry 2,
  // the last one opened) where it was.
  const auto highlight_shown = [&] {
    int differing = 0;
    for (int y = 203; y < 273; ++y) {
      for (int x = 157; x < 437; ++x)
        differing +=
            s.At({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}) != cover_at(x, y);
    }
    return differing > 1000;
  };
  look([&] { saw("the highlight before the sign", highlight_shown()); });
  s.Move(t, 500, 400);
  t += 300;
  s.Click(t, kLeftButton);
  t += 2500;
  look([&] { saw("the panel from the sign", s.At({100, 470}) != cover_at(100, 470)); });
  s.Move(t, 600, 60);
  key(kKeyEsc, 2500);
  look([&] {
    saw("the cover after the sign's panel", s.At({100, 250}) == cover_at(100, 250));
    saw("the highlight after the sign's panel", highlight_shown());
  });
  // The exit item: the pointer on it, a left click.
  s.Move(t, 60, 400);
  t += 1000;
  s.Click(t, kLeftButton);
  const SessionResult r = s.Run();
  EXPECT_EQ(seen, std::vector<std::string>{});
  EXPECT_EQ(r.exit_code, 0);
  std::string epilogue;
  for (const std::string& line : BannerLines()) epilogue += Cp866ToUtf8(line) + "\n";
  for (const std::string& line : CreditLines()) epilogue += Cp866ToUtf8(line) + "\n";
  // The export said where it wrote, on standard output and in a notice.
  const std::string exported = (s.Fixture().Dir().Path() / "zemr0000.txt").string();
  EXPECT_EQ(r.out, "zemrak: the article was written to " + exported + "\n" + epilogue + "\n");
  EXPECT_TRUE(std::filesystem::exists(exported));
  ASSERT_FALSE(s.Machine().Notices().empty());
  EXPECT_EQ(s.Machine().Notices().front().text, "статья записана: " + exported);
  EXPECT_EQ(s.Machine().PendingInputs(), 0u);
}

}  // namespace
}  // namespace zemrak
