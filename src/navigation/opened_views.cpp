/*
 * Creates each view, gives it the dimmed background's Arena position in Init, runs it until
 * Execute returns and releases it before going back to the caller.
 */
#include "navigation/opened_views.h"

#include <memory>

#include "articles/article_view.h"
#include "articles/chart_view.h"
#include "articles/reader_notice.h"
#include "format/arena_model.h"
#include "framework/application.h"
#include "storage/data_file.h"

namespace zemrak {

void RunArticleView(std::uint16_t article, std::uint16_t section) {
  auto view = std::make_unique<ArticleView>();
  view->Init(kDataFileName, article, kFullScreen, TheSharedPictures().DimBackgroundPos,
             ArticlePlace::FullScreen);
  view->PlaceName = ListArticlePlace(article, section);
  // Init has already run, so the shortage is known here; Execute is still called after the
  // message.
  if (view->BytesShort() > 0) {
    TellReader(ListArticleCannotOpenMessage(article, section, view->BytesShort()));
  }
  view->Execute();
  view.reset();
}

void RunChartView(std::uint16_t list) {
  auto view = std::make_unique<ChartView>();
  view->Init(kFullScreen, TheSharedPictures().DimBackgroundPos, list);
  view->Execute();
  view.reset();
}

}  // namespace zemrak
