/*
 * Counts the bytes that screens take in the reader's memory and words the refusal when something
 * does not fit. The sizes of the cover, the information panel and an article view can be summed as
 * the used and needed arguments of ArenaBytesShort, whose result the two refusal messages print.
 * Nothing here keeps state, and the sums are 64-bit.
 */
#include "format/arena_model.h"

#include <algorithm>

namespace zemrak {
namespace {

// 20851 as "20,851".
std::string GroupedNumber(std::int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string grouped = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits still to come are a multiple of three: 20851 gets it at i =
    // 2. The test i > 0 keeps 100 from becoming ",100".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string MemoryShort(std::int64_t bytes_short) {
  std::string text = "the reader's memory is ";
  text += GroupedNumber(bytes_short);
  text += bytes_short == 1 ? " byte short" : " bytes short";
  return text;
}

}  // namespace

Rect SectionPanelBounds(std::size_t longest) {
  const auto width = static_cast<std::int16_t>(
      std::clamp<std::size_t>(longest, kSectionListMinWidth, kSectionListMaxWidth));
  Rect bounds = kSectionListBounds;
  // Half of what the panel's 16 + 8 * width pixels leave of 640 goes to each side: width 45 gives
  // 132 and 508, width 78 gives 0 and 640.
  bounds.ax = static_cast<std::int16_t>((624 - 8 * width) / 2);
  bounds.bx = static_cast<std::int16_t>(640 - bounds.ax);
  return bounds;
}

Rect SectionPanelSavedRegion(std::size_t longest) {
  Rect region = SectionPanelBounds(longest);
  // The 250-pixel height holds 15 whole strips, so rows is 13 and the region ends at 100 + 16 * 14
  // = 324, above the panel's own bottom at 350.
  const int rows = (region.by - region.ay) / kSectionStripHeight - 2;
  region.by = static_cast<std::int16_t>(region.ay + kSectionStripHeight * (rows + 1));
  return region;
}

std::int64_t CoverArena::Bytes() const {
  const auto picture = [](PictureDimensions p) { return PictureBufferBytes(p.Width, p.Height); };
  std::int64_t bytes = 2 * picture(Background) + picture(ArticleBackdrop);
  bytes += std::int64_t{kAnimatedFrameBytes} *
           static_cast<std::int64_t>(std::min<std::size_t>(ExitFrames, 100) +
                                     std::min<std::size_t>(InfoFrames, 100));
  // The largest entry is counted a second time, for the screen saved under the highlight. An entry
  // of size 0 x 0 still costs its 8 bytes of bounds.
  std::int64_t largest = 0;
  for (const PictureDimensions& entry : Entries) {
    bytes += picture(entry);
    largest = std::max(largest, picture(entry));
  }
  return bytes + largest;
}

std::int64_t InfoPanelBytes(PictureDimensions picture, std::int64_t article_bytes) {
  // The panel's 230,408 bytes count twice, here and again inside ArticleViewBytes, because two
  // saved copies exist at once.
  return PictureBufferBytes(picture.Width, picture.Height) + SavedRegionBytes(kInfoPanelBounds) +
         ArticleViewBytes(kInfoPanelBounds, article_bytes);
}

std::int64_t ArticleViewBytes(const Rect& bounds, std::int64_t article_bytes) {
  return SavedRegionBytes(bounds) + std::max<std::int64_t>(article_bytes, 0);
}

std::int64_t ArenaBytesShort(std::int64_t used, std::int64_t needed) {
  // With 5,600,000 bytes used and 52,851 needed, the 5,632,000-byte arena is 20,851 short; an
  // exact fit gives 0.
  return std::max<std::int64_t>(used + needed - kArenaBytes, 0);
}

std::string ArticleName(std::uint16_t article) { return "article " + std::to_string(article); }

std::string ListArticlePlace(std::uint16_t article, std::uint16_t section) {
  return ArticleName(article) + " (opened from section " + std::to_string(section) + ")";
}

std::string LinkedArticlePlace(std::uint16_t article, std::string_view linked_from) {
  return ArticleName(article) + " (opened from a link in " + std::string(linked_from) + ")";
}

std::string LinkCannotOpenMessage(std::string_view place, std::uint16_t target,
                                  std::int64_t bytes_short) {
  return "the link from " + std::string(place) + " to " + ArticleName(target) +
         " cannot open: " + MemoryShort(bytes_short);
}

std::string ListArticleCannotOpenMessage(std::uint16_t article, std::uint16_t section,
                                         std::int64_t bytes_short) {
  return ArticleName(article) + " cannot open from section " + std::to_string(section) + ": " +
         MemoryShort(bytes_short);
}

}  // namespace zemrak
