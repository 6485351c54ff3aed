// InfoView: the information panel, the article the data file header names shown in a panel 240
// pixels wide at the left edge. The screen darkens, the information picture slides in from the
// left, the article's text lies on it in 26 rows of 30 characters; when the panel closes the
// picture slides out again. It reads, scrolls, follows links (full screen) and exports as an
// ArticleView does.
#pragma once

#include <cstdint>

#include "articles/article_view.h"

namespace zemrak {

// Arena position of the converted information picture while an information view is open.
extern std::int32_t InfoPicturePos;

// The pause after each of the 100 steps of the slide-in and of the slide-out.
inline constexpr std::uint32_t kPanelSlideStepMs = 8;

class InfoView : public ArticleView {
 public:
  // Darkens the screen, slides the information picture in and opens the information article on
  // the panel it made.
  void Init();
  // The article view's Done, then the slide-out; gives the information picture back.
  void Done() override;
};

}  // namespace zemrak
