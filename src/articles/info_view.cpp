#include "articles/info_view.h"

#include <algorithm>

#include "display/image_primitives.h"
#include "display/screen_primitives.h"
#include "framework/application.h"
#include "machine/machine.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "storage/picture_buffer.h"

namespace zemrak {

std::int32_t InfoPicturePos = 0;

namespace {

constexpr Rect kPanel = kInfoPanelBounds;
constexpr int kSlideSteps = 100;
constexpr int kScreenRows = 480;
// The picture's columns up to 202 make the panel that slides.
constexpr std::int16_t kPanelPictureEnd = 203;
// A band of the slides holds at most this many pixels (a 64,004-byte buffer).
constexpr int kSlideBandPixels = 32000;

int SlideBandRows(int step) { return std::min(kSlideBandPixels / (256 - 2 * step), kScreenRows); }

// The non-zero pixels of `picture` onto the left part of the wider `behind`, row by row.
void OverlayLeft(const ImageBlock& picture, ImageBlock& behind) {
  const int width = std::min(picture.Width(), behind.Width());
  const int rows = std::min(picture.Height(), behind.Height());
  for (int y = 0; y < rows; ++y) {
    const Pixel* from = picture.Row(y);
    Pixel* to = behind.Row(y);
    for (int x = 0; x < width; ++x) {
      if (from[x] != kTransparent) to[x] = from[x];
    }
  }
}

}  // namespace

void InfoView::Init() {
  const SharedPictures& shared = TheSharedPictures();
  DrawPicture(shared.DimBackgroundPos);
  InfoPicturePos = LoadPicture(TheDataFileHeader().InfoPicture);
  // At step s the picture's columns 2 s to 202 stand at screen columns 0 to 202 - 2 s.
  ImageBlock band(kSlideBandPixels);
  for (int s = kSlideSteps; s >= 1; --s) {
    const int rows = SlideBandRows(s);
    for (int y = 0; y < kScreenRows;) {
      const int y2 = std::min(y + rows, kScreenRows);
      ExtractRegion(InfoPicturePos,
                    Rect{static_cast<std::int16_t>(2 * s), static_cast<std::int16_t>(y),
                         kPanelPictureEnd, static_cast<std::int16_t>(y2)},
                    band);
      PutImageTransparent(0, static_cast<std::int16_t>(y), band);
      y = y2;
    }
    TheMachine().Delay(kPanelSlideStepMs);
  }
  Background = SaveScreenRegion(kPanel);
  ArticleView::Init(kDataFileName, TheDataFileHeader().InfoArticleNumber(), kPanel, Background,
                    ArticlePlace::InfoPanel);
  Name = kInfoPanelPlace;
  PlaceName = kInfoPanelPlace;
}

void InfoView::Done() {
  if (!IsOpen()) return;
  ArticleView::Done();
  const SharedPictures& shared = TheSharedPictures();
  ImageBlock picture(kSlideBandPixels);
  ImageBlock backdrop(kSlideBandPixels);
  for (int i = 1; i <= kSlideSteps; ++i) {
    const int rows = SlideBandRows(i);
    for (int y = 0; y < kScreenRows;) {
      const int y2 = std::min(y + rows, kScreenRows);
      const auto top = static_cast<std::int16_t>(y), bottom = static_cast<std::int16_t>(y2);
      ExtractRegion(InfoPicturePos,
                    Rect{static_cast<std::int16_t>(2 * i), top, kPanelPictureEnd, bottom}, picture);
      // The darkened background goes only under the panel as it now stands: the two columns its
      // edge has just left keep the edge, a trail that stays until the cover is drawn again.
      ExtractRegion(shared.DimBackgroundPos,
                    Rect{0, top, static_cast<std::int16_t>(kPanelPictureEnd - 2 * i), bottom},
                    backdrop);
      OverlayLeft(picture, backdrop);
      PutImage(0, top, backdrop);
      y = y2;
    }
    TheMachine().Delay(kPanelSlideStepMs);
  }
  CutArenaBack(InfoPicturePos);
}

}  // namespace zemrak
