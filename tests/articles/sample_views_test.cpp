// The bundled sample issue read in the views as a reader would: every article paged through from
// the first line to the last, the information panel, and every chart, each giving its part of the
// Arena back. With ZEMRAK_VIEW_SHOTS set to a folder, the pages and charts are saved there as PNG
// files to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "articles/article_view.h"
#include "articles/chart_view.h"
#include "articles/info_view.h"
#include "display/keyboard.h"
#include "framework/application.h"
#include "sample/built_sample.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "support/reader_fixture.h"

namespace zemrak {
namespace {

using test_support::ReaderFixture;

class SampleViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sample_.error.empty()) << sample_.error;
    fixture_.Dir().Write(kDataFileName, sample_.data_file);
    fixture_.Machine().SetMousePresent(false);
    application_.Init();
    if (const char* dir = std::getenv("ZEMRAK_VIEW_SHOTS")) shots_ = dir;
  }
  void TearDown() override { application_.Done(); }
  void Shot(const std::string& name) {
    if (!shots_.empty()) fixture_.Machine().SavePng(shots_ / (name + ".png"));
  }

  const test_support::BuiltSample& sample_ = test_support::TheBuiltSample();
  ReaderFixture fixture_;
  Application application_;
  std::filesystem::path shots_;
};

TEST_F(SampleViewsTest, EveryArticlePagesThroughToItsLastLine) {
  for (const auto& [number, stored] : sample_.articles) {
    SCOPED_TRACE(number);
    const std::int32_t arena_before = Arena().GetSize();
    ArticleView view;
    view.Init(kDataFileName, number, Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos,
              ArticlePlace::FullScreen);
    EXPECT_EQ(view.Header.Title, stored.Header.Title);
    EXPECT_EQ(view.Items.size(), stored.Items.size());
    EXPECT_EQ(view.LineTable.size(), stored.Lines().size() + 1);
    view.Draw();
    Shot("article-" + std::to_string(number));
    int pages = 1;
    for (Event event; view.TopLine + view.Rows < view.LineCount; ++pages) {
      event = Event{};
      SetCommand(event, CmPageDown);
      view.HandleEvent(event);
      Shot("article-" + std::to_string(number) + "-" + std::to_string(pages));
    }
    EXPECT_LT(pages, 20);
    view.Done();
    EXPECT_EQ(Arena().GetSize(), arena_before);
  }
}

TEST_F(SampleViewsTest, TheInformationPanelShowsItsArticle) {
  const std::int32_t arena_before = Arena().GetSize();
  InfoView view;
  view.Init();
  EXPECT_EQ(view.Header.Title,
            sample_.articles.at(sample_.header.InfoArticleNumber()).Header.Title);
  view.Draw();
  Shot("info");
  view.Done();
  EXPECT_EQ(Arena().GetSize(), arena_before);
}

TEST_F(SampleViewsTest, EveryChartGrowsItsBarsAndCloses) {
  for (const auto& [number, list] : sample_.lists) {
    SCOPED_TRACE(number);
    const std::int32_t arena_before = Arena().GetSize();
    ChartView view;
    view.Init(Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos, number);
    EXPECT_EQ(view.Title, list.Title);
    view.Draw();
    Shot("chart-" + std::to_string(number));
    view.Done();
    EXPECT_EQ(Arena().GetSize(), arena_before);
  }
}

}  // namespace
}  // namespace zemrak
