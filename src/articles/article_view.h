// ArticleView: the reader of one article, full screen. The title in a bar at the top, the text in
// rows of 16 pixels over the darkened background, the article's pictures and links, and the
// scroll indicator. Keys and the pointer scroll it, move between its links and follow them into
// nested article views; F2 writes it to a text file; Esc or a right click closes it.
//
// A modal view: its creator runs Init, then Execute (which draws, loops and finalises), then
// releases the object and repaints what it covered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/text.h"
#include "format/article_format.h"
#include "format/rect.h"
#include "framework/view.h"

namespace zemrak {

// The two places an article is shown, each as the top margin of its text in pixels: the
// full-screen view (which also shows the article backdrop, the title bar and the scroll
// indicator) and the information panel.
enum class ArticlePlace : std::int16_t { FullScreen = 90, InfoPanel = 30 };

class ArticleView : public View {
 public:
  // file_name is the data file's, "zemrak6.dat"; article an ArticleTable number; background an
  // Arena position.
  //
  // Saves the screen under `bounds`, decompresses the article into the Arena above it, reads its
  // header, items and text, and shows the background picture (with the backdrop in the full-screen
  // place). An article that cannot be found or decompressed shows as an empty page. More items than
  // the view holds, or more lines than the header announces, end the program as a damaged data
  // file. When the Arena has no room for the saved screen and the whole article, the view draws
  // nothing, BytesShort says how many bytes it lacked, and Execute closes it at once.
  void Init(std::string_view file_name, std::uint16_t article, const Rect& bounds,
            std::int32_t background, ArticlePlace place);
  // Puts the saved screen back and gives the Arena back from SavedPos on.
  void Done() override;
  // The modal run; for a view the Arena had no room for, only its Done.
  std::uint16_t Execute() override;
  // The whole page of the current state, band by band.
  void Draw() override;
  void HandleEvent(Event& event) override;

  // Item `number`, counted from 1 as the view numbers them.
  const ArticleItem& Item(std::uint16_t number) const { return Items[number - 1]; }
  std::uint16_t ItemCount() const { return static_cast<std::uint16_t>(Items.size()); }

  ArticleHeader Header;
  std::vector<ArticleItem> Items;  // items 1 to ItemCount
  std::int32_t ArticlePos = 0;     // where the decompressed article begins in the Arena
  std::int32_t ArticleBytes = 0;   // how many bytes of it the decompression delivered
  std::string Text;
  zemrak::LineTable LineTable;
  std::int16_t LineCount = 0;
  std::int16_t TopLine = 0;
  std::int16_t Rows = 0;
  std::uint16_t Selected = 0;
  std::int32_t SavedPos = 0;
  ArticlePlace Place = ArticlePlace::FullScreen;
  std::int16_t TopMargin = 0;  // the place's
  // The view as the links followed from it name it ("article 5", "the information panel"), and
  // its place in full ("article 5 (opened from section 2)"), for the reader's notices. Init sets
  // both to the article's name; whoever opens the view may tell its place better.
  std::string Name;
  std::string PlaceName;

  // How many bytes the Arena lacked for the view (0 when it opened).
  std::int64_t BytesShort() const { return bytes_short_; }

 protected:
  // Opens the item's target in a nested full-screen article view and runs it. A link the Arena
  // has no room for opens nothing; the reader is told so in the window's title for a few seconds
  // and in one line on standard error.
  void FollowLink(const ArticleItem& item);
  // The object a followed link opens in (an ArticleView; tests watch it through their own).
  virtual std::unique_ptr<ArticleView> NewLinkedView() const;
  bool IsOpen() const { return open_; }

 private:
  void NextLink();

  bool open_ = false;
  bool screen_saved_ = false;  // the screen under the view lies in the Arena
  bool fits_arena_ = false;    // and so does the whole article
  std::int64_t bytes_short_ = 0;
};

}  // namespace zemrak
