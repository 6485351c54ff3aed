// The words the reader and the tools say a link that does not fit in, and the sums they share.
#include <gtest/gtest.h>

#include "format/arena_model.h"

namespace zemrak {
namespace {

TEST(ArenaModel, MessagesNameThePlaceTheArticleAndTheBytesInGroupsOfThree) {
  const struct {
    std::int64_t bytes_short;
    const char* says;
  } kCases[] = {
      {1, "1 byte short"},           {2, "2 bytes short"},
      {999, "999 bytes short"},      {1000, "1,000 bytes short"},
      {20851, "20,851 bytes short"}, {1234567, "1,234,567 bytes short"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes_short);
    EXPECT_EQ(LinkCannotOpenMessage(kInfoPanelPlace, 3, c.bytes_short),
              std::string("the link from the information panel to article 3 cannot open: the "
                          "reader's memory is ") +
                  c.says);
  }
  EXPECT_EQ(LinkCannotOpenMessage(LinkedArticlePlace(5, ListArticlePlace(2, 4)), 7, 10),
            "the link from article 5 (opened from a link in article 2 (opened from section 4)) "
            "to article 7 cannot open: the reader's memory is 10 bytes short");
  EXPECT_EQ(ListArticleCannotOpenMessage(3, 2, 20851),
            "article 3 cannot open from section 2: the reader's memory is 20,851 bytes short");
}

TEST(ArenaModel, WhatTheViewsTake) {
  EXPECT_EQ(SavedRegionBytes(kFullScreenBounds), 614408);
  EXPECT_EQ(ArticleViewBytes(kFullScreenBounds, 2009), 614408 + 2009);
  // The picture, the panel saved twice, the article.
  EXPECT_EQ(InfoPanelBytes({204, 480}, 100), 8 + 2 * 204 * 480 + 2 * 230408 + 100);
  // A panel of 45 characters (the narrowest) and one of 78 (the widest), 14 strips of 16 rows.
  EXPECT_EQ(SectionPanelSavedRegion(10), (Rect{132, 100, 508, 324}));
  EXPECT_EQ(SectionPanelSavedRegion(100), (Rect{0, 100, 640, 324}));
  EXPECT_EQ(ArenaBytesShort(kArenaBytes - 10, 10), 0);
  EXPECT_EQ(ArenaBytesShort(kArenaBytes - 10, 11), 1);
  CoverArena cover;
  cover.Background = {640, 480};
  cover.ArticleBackdrop = {640, 86};
  cover.ExitFrames = 16;
  cover.InfoFrames = 120;  // the items keep 100
  cover.Entries = {PictureDimensions{280, 70}, {280, 70}, {100, 70}, {280, 71}};
  EXPECT_EQ(cover.Bytes(), 2 * 614408 + (8 + 2 * 640 * 86) + 116 * 64778 +
                               (2 * (8 + 2 * 280 * 70) + (8 + 2 * 100 * 70) + (8 + 2 * 280 * 71)) +
                               (8 + 2 * 280 * 71));
}

}  // namespace
}  // namespace zemrak
