// The reader's Arena, counted: its size, the bytes each thing it keeps there takes, and what it
// holds at each place a link can be followed from (the cover's part at the bottom, then the
// information panel or the sections' lists, then one saved screen and one article per level of
// full-screen article). The reader refuses a link with these sums, and the tools predict from a
// data file alone which links it will refuse, so the two always agree to the byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/rect.h"

namespace zemrak {

inline constexpr std::uint16_t kArenaKb = 5500;
inline constexpr std::int32_t kArenaBytes = std::int32_t{kArenaKb} * 1024;

// A picture kept in the Arena starts with its 8-byte Bounds, then two bytes a pixel.
inline constexpr std::int32_t kPictureBoundsBytes = 8;
// One frame of an animated item, as converted: its 4-byte size, 200 x 160 pixels of two bytes
// and 774 bytes carried along from the conversion buffer.
inline constexpr std::int32_t kAnimatedFrameBytes = 64778;

inline constexpr Rect kFullScreenBounds = kFullScreen;
// The information panel at the left edge; its picture's columns up to 202 slide in with it.
inline constexpr Rect kInfoPanelBounds{0, 0, 240, 480};
inline constexpr std::uint16_t kInfoPictureMinWidth = 203;
// The article view takes its title strip, rows 15 to 30, from the backdrop's full width.
inline constexpr std::uint16_t kArticleBackdropMinHeight = 31;

// A section's list: the bounds every creator passes (A.X and B.X are replaced to centre the
// panel on its widest title), the narrowest and widest panel in characters, the strip height.
inline constexpr Rect kSectionListBounds{100, 100, 500, 350};
inline constexpr std::uint16_t kSectionListMinWidth = 45;
inline constexpr std::uint16_t kSectionListMaxWidth = 78;  // 16 + 8 * 78 = 640 pixels
inline constexpr std::int16_t kSectionStripHeight = 16;

// The panel of a list whose longest title has `longest` characters, and the screen its parent
// list saves under it when it is opened from another list.
Rect SectionPanelBounds(std::size_t longest);
Rect SectionPanelSavedRegion(std::size_t longest);

constexpr std::int64_t PictureBufferBytes(std::int64_t width, std::int64_t height) {
  return kPictureBoundsBytes + 2 * (width > 0 ? width : 0) * (height > 0 ? height : 0);
}
constexpr std::int64_t SavedRegionBytes(const Rect& region) {
  return PictureBufferBytes(region.bx - region.ax, region.by - region.ay);
}

struct PictureDimensions {
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
};

// What the Arena holds while the cover is shown, from its bottom: the cover background, its
// darkened copy and the article backdrop; the frames of the exit item and of the information
// item (at most 100 each); the four cover pictures; the screen saved under the highlighted entry
// (counted at the largest entry's, the most it can take).
struct CoverArena {
  PictureDimensions Background;
  PictureDimensions ArticleBackdrop;
  std::size_t ExitFrames = 0;
  std::size_t InfoFrames = 0;
  std::array<PictureDimensions, 4> Entries{};

  std::int64_t Bytes() const;
};

// The information panel over the cover: its picture, the panel saved as the article's
// background, the screen under the panel saved by its article view, and the information article.
std::int64_t InfoPanelBytes(PictureDimensions picture, std::int64_t article_bytes);
// An article view: the screen under its bounds, then the decompressed article.
std::int64_t ArticleViewBytes(const Rect& bounds, std::int64_t article_bytes);
// How many bytes the Arena lacks to add `needed` bytes above the `used` ones; 0 when they fit.
std::int64_t ArenaBytesShort(std::int64_t used, std::int64_t needed);

// The places links are followed from, as the reader and the tools name them, and what they say
// about a link that does not fit.
inline constexpr char kInfoPanelPlace[] = "the information panel";
// "article 5 (opened from section 2)"
std::string ListArticlePlace(std::uint16_t article, std::uint16_t section);
// "article 5 (opened from a link in article 2)", "... in the information panel"
std::string LinkedArticlePlace(std::uint16_t article, std::string_view linked_from);
// The short name of a place as its links name it: "the information panel", "article 5".
std::string ArticleName(std::uint16_t article);
// "the link from the information panel to article 3 cannot open: the reader's memory is 20,851
// bytes short"
std::string LinkCannotOpenMessage(std::string_view place, std::uint16_t target,
                                  std::int64_t bytes_short);
// An article a list entry opens: "article 3 cannot open from section 2: the reader's memory is
// 20,851 bytes short"
std::string ListArticleCannotOpenMessage(std::uint16_t article, std::uint16_t section,
                                         std::int64_t bytes_short);

}  // namespace zemrak
