#include "articles/article_view.h"

#include <algorithm>
#include <memory>

#include "articles/arena_bytes.h"
#include "articles/article_export.h"
#include "articles/article_page.h"
#include "articles/reader_notice.h"
#include "display/keyboard.h"
#include "format/arena_model.h"
#include "framework/application.h"
#include "runtime/program_exit.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "storage/picture_buffer.h"

namespace zemrak {
namespace {

// The pointer scrolls while it rests below this y or above the other.
constexpr std::int16_t kScrollDownBelowY = 450;
constexpr std::int16_t kScrollUpAboveY = 20;

constexpr KeyCommand kKeys[] = {
    {kKeyDown, CmNext},  {kKeyUp, CmPrevious}, {kKeyPgDn, CmPageDown}, {kKeyPgUp, CmPageUp},
    {kKeyEsc, CmCancel}, {kKeyF2, CmExport},   {kKeyEnter, CmOpen},    {kKeyTab, CmNextLink},
};

std::int16_t Int16(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

void ArticleView::Init(std::string_view file_name, std::uint16_t article, const Rect& bounds,
                       std::int32_t background, ArticlePlace place) {
  Bounds = bounds;
  Place = place;
  TopMargin = static_cast<std::int16_t>(place);
  open_ = true;
  XmsStream& arena = Arena();
  // The screen under the view and the whole article must lie in the Arena. Without room for them
  // the view does not open (Execute ends it at once): the old reader opened it all the same,
  // showed what the refused transfers left, and on closing put back a screen it had only partly
  // saved. Links followed a few levels deep run the Arena out this way.
  Name = ArticleName(article);
  PlaceName = Name;
  SavedPos = arena.GetSize();
  bytes_short_ = 0;
  screen_saved_ = std::int64_t{SavedPos} + SavedRegionBytes(bounds) <= kArenaBytes;
  if (!screen_saved_) {
    // The article is decompressed where it would have gone, only to learn its length: the moves
    // beyond the block are refused, and nothing of the Arena changes.
    arena.Seek(static_cast<std::int32_t>(SavedPos + SavedRegionBytes(bounds)));
    const std::int32_t at = arena.Position;
    arena.LoadCompressed(std::string(file_name), ArticleOffset(article));
    ArticleBytes = std::max<std::int32_t>(arena.GetSize() - at, 0);
    CutArenaBack(SavedPos);
    bytes_short_ = ArenaBytesShort(SavedPos, ArticleViewBytes(bounds, ArticleBytes));
    fits_arena_ = false;
    return;
  }
  SavedPos = SaveScreenRegion(bounds);
  ArticlePos = arena.GetSize();
  arena.Seek(ArticlePos);
  arena.LoadCompressed(std::string(file_name), ArticleOffset(article));
  // What the decompression delivered; whatever the article claims beyond it reads as 0.
  ArticleBytes = std::max<std::int32_t>(arena.GetSize() - ArticlePos, 0);
  bytes_short_ = ArenaBytesShort(SavedPos, ArticleViewBytes(bounds, ArticleBytes));
  fits_arena_ = bytes_short_ == 0;
  const auto delivered = [&](std::size_t count) {
    return ReadArenaBytes(ArticlePos, std::min(count, static_cast<std::size_t>(ArticleBytes)));
  };
  const std::optional<std::size_t> extent = ShownArticle::Extent(delivered(ArticleHeader::kBytes));
  std::optional<ShownArticle> shown =
      extent ? ShownArticle::Parse(delivered(*extent)) : std::nullopt;
  if (!shown) FailDamagedDataFile();
  Header = shown->Header;
  Items = std::move(shown->Items);
  Text = std::move(shown->Text);

  LineCount = static_cast<std::int16_t>(Header.LineCount);
  LineTable = BuildLineTable(Text);
  // The line table has room for LineCount + 2 line starts.
  if (LineTable.size() > std::size_t{Header.LineCount} + 2) FailDamagedDataFile();

  Selected = 0;
  for (std::uint16_t i = 1; i <= ItemCount(); ++i) {
    if (Item(i).Kind != ItemPicture) {
      Selected = i;
      break;
    }
  }
  TopLine = 0;
  Rows = Int16((bounds.by - bounds.ay) / 16 - 5);
  Background = background;
  DrawPicture(background);
  if (place == ArticlePlace::FullScreen) {
    DrawPictureTransparent(TheSharedPictures().ArticleBackdropPos, Point{0, 0});
  }
}

void ArticleView::Done() {
  if (!open_) return;
  open_ = false;
  LineTable.clear();
  Text.clear();
  Items.clear();
  if (screen_saved_) DrawPicture(SavedPos);
  CutArenaBack(SavedPos);
}

std::uint16_t ArticleView::Execute() {
  if (!fits_arena_) {
    Done();
    return CmClose;
  }
  return View::Execute();
}

void ArticleView::Draw() { DrawArticlePage(*this); }

void ArticleView::FollowLink(const ArticleItem& item) {
  std::unique_ptr<ArticleView> nested = NewLinkedView();
  nested->Init(kDataFileName, item.Target, kFullScreen, TheSharedPictures().DimBackgroundPos,
               ArticlePlace::FullScreen);
  nested->PlaceName = LinkedArticlePlace(item.Target, Name);
  if (nested->BytesShort() > 0) {
    TellReader(LinkCannotOpenMessage(PlaceName, item.Target, nested->BytesShort()));
  }
  nested->Execute();
  nested.reset();
}

std::unique_ptr<ArticleView> ArticleView::NewLinkedView() const {
  return std::make_unique<ArticleView>();
}

void ArticleView::NextLink() {
  std::uint16_t next = 0;
  for (std::uint16_t i = Selected + 1; i <= ItemCount() && next == 0; ++i) {
    if (Item(i).Kind != ItemPicture) next = i;
  }
  for (std::uint16_t i = 1; i <= ItemCount() && next == 0; ++i) {
    if (Item(i).Kind != ItemPicture) next = i;
  }
  Selected = next;
  if (next == 0) return;
  TopLine = Int16(Item(next).Area.ay / 16 - Rows / 4);
  // Not 0: the line above a link near the top stays out of sight.
  if (TopLine < 0) TopLine = 1;
  Draw();
}

void ArticleView::HandleEvent(Event& event) {
  CommandFromKey(event, kKeys);

  if (HasKind(event, EvMouse)) {
    if (event.Released == kRightButton) {
      AddCommand(event, CmCancel);
    } else {
      for (std::uint16_t j = 1; j <= ItemCount(); ++j) {
        const ArticleItem& item = Item(j);
        if ((item.Kind != ItemLink && item.Kind != ItemPictureLink) ||
            !ItemHit(item, event.Where.x, event.Where.y, TopLine, TopMargin)) {
          continue;
        }
        if (Selected != j) {
          Selected = j;
          ClearEvent(event);  // a release over a link not yet selected only selects it
          Draw();
        }
        if (event.Released == kLeftButton) {
          FollowLink(Item(j));
          Draw();
        }
      }
    }
    if (event.Where.y > kScrollDownBelowY) AddCommand(event, CmNext);
    if (event.Where.y < kScrollUpAboveY) AddCommand(event, CmPrevious);
  }

  if (!HasKind(event, EvCommand)) return;
  switch (event.Command) {
    case CmNext:
      if (TopLine + Rows <= LineCount) {
        ++TopLine;
        Draw();
      }
      ClearEvent(event);
      break;
    case CmPrevious:
      if (TopLine > 0) {
        --TopLine;
        Draw();
      }
      ClearEvent(event);
      break;
    case CmPageDown:
      if (TopLine + Rows < LineCount) {
        TopLine = Int16(TopLine + Rows - 2);
        if (LineCount - TopLine < 7) TopLine = Int16(LineCount - 7);
        Draw();
        ClearEvent(event);
      }
      break;
    case CmPageUp:
      if (TopLine > 0) {
        TopLine = TopLine < Rows ? 0 : Int16(TopLine - Rows + 2);
        Draw();
        ClearEvent(event);
      }
      break;
    case CmCancel:
      AddCommand(event, CmClose);
      break;
    case CmExport:
      ExportArticle(Header, Items, Text, LineTable, LineCount);
      ClearEvent(event);
      break;
    case CmOpen:
      if (Selected > 0) {
        ClearEvent(event);
        FollowLink(Item(Selected));
        Draw();
      }
      break;
    case CmNextLink:
      NextLink();
      break;
    default:
      break;
  }
}

}  // namespace zemrak
