/*
 * Turns an opened issue file into a folder of static HTML pages with their pictures, font, scripts
 * and search index. Edition::Write runs the stages in a fixed order: the shared assets first, then
 * a walk from the cover that finds each page's title and way back, then the pages themselves, and
 * last the search page built from text collected on the way. The stages hand results on through
 * the object's maps, composed images and index string, so moving one ahead of its source gives
 * wrong titles or links. Damaged parts are cut or replaced and noted in the RepairList, while a
 * file that cannot be written throws and ends the run.
 */
#include "web/web_edition.h"

#include <algorithm>
#include <array>
#include <deque>
#include <fstream>
#include <map>
#include <set>

#include "format/article_format.h"
#include "format/cover_entries.h"
#include "format/data_file_header.h"
#include "format/font8x16.h"
#include "format/list_resource.h"
#include "format/section_block.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_file.h"
#include "issue_build/issue_text.h"
#include "issue_build/repair_list.h"
#include "runtime/program_exit.h"
#include "web/web_assets.h"
#include "web/web_font.h"
#include "web/web_music.h"
#include "web/web_picture.h"
#include "web/web_text.h"

namespace zemrak {

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = kFullScreen.bx;
constexpr int kScreenHeight = kFullScreen.by;
// The style sheet and the page script have this 16 written into them as well, so a change here has
// to be made there too.
constexpr int kRowHeight = 16;

// The cover: the slope of the entries' hit strips (round(tan 5 degrees x -128), in 1/128 pixel a
// pixel) and the top rows of each picture that its strip leaves out.
constexpr int kCoverSkew = -11;
// A picture whose slanted strip has no height left after this cut gets no link at all in
// WriteCover.
constexpr int kCoverStripTopCut = 40;
constexpr int kExitOpenFrames = 13;  // frames 1 to 13 open the door
constexpr int kInfoStillFrame = 10;  // shown while the pointer rests on the sign

// Article pages: the full-screen view's first text row and the rows it shows, the information
// panel's; the title bar and the scroll indicator.
constexpr int kArticleTop = 90;
// 24 rows of 16 pixels from y 90 end at 474, inside the 480 of the screen. The indicator and the
// page keys reckon with 25 rows.
constexpr int kArticleRowsShown = 24;
constexpr int kInfoTop = 30;
constexpr int kInfoRowsShown = 26;
constexpr int kInfoWidth = 240;
// Also the least width asked of the picture, since column 202 exists only in a picture 203 wide.
constexpr int kInfoPictureColumns = 203;  // the information picture's columns 2 to 202 slide in
constexpr int kInfoSlideSteps = 100;
constexpr int kTitleBarY = 15;
constexpr std::uint16_t kScrollAbove = 0x028A, kScrollOnPage = 0x2BCA, kScrollBelow = 0x0140;
// The reader reads an item's picture into a buffer of this many bytes, and draws none larger.
constexpr std::size_t kItemPictureBufferBytes = 20484;

// Contents lists: the panel's rows, its least width in characters, its edges and colours.
constexpr int kPanelTop = 100;
// 14 strips of 16 pixels make the panel 224 high, from y 100 to 324. The entry rows scroll inside
// it, one strip below its top.
constexpr int kPanelStrips = 14;  // the top edge, 12 rows of entries, the bottom edge
constexpr int kPanelEntryRows = 12;
constexpr std::size_t kPanelMinColumns = 45;
constexpr std::size_t kPanelMaxColumns = 78;
constexpr std::uint16_t kEdgeLight = 0x4A52, kEdgeDark = 0x294A;
constexpr std::uint16_t kEntryColour = 0xDAAA, kHeadingColour = 0xAAAA;
constexpr std::uint16_t kSelectedForeground = 0x5FFF, kSelectedBackground = 0x0555;

// Charts: the strips of the list background, the entry boxes, the bars and the blinking lines.
constexpr int kStripTop = 95;
constexpr int kStripHeight = 361;
constexpr int kStripWidth = 80;
// The right strip covers columns 542 to 621, the left one columns 0 to 79.
constexpr int kRightStripX = 542;
// Box i stands at y 140 + 65 i: the first at 140, the fifth at 400.
constexpr int kBoxX = 95, kBoxY = 140, kBoxStep = 65;
constexpr int kBarLength = 360;
constexpr std::uint16_t kBarColour = 0x2954;
constexpr std::uint16_t kBlinkGrey = 0x5294, kBlinkLight = 0x6F7B;
// Has to equal the length of the grow animation in the style sheet. WriteChart multiplies it by
// the entry's index for the delay, so a different value would make bars overlap or pause between
// them.
constexpr double kBarSeconds = 0.6;   // 60 steps of 10 milliseconds
constexpr int kTickCentiseconds = 5;  // a BIOS tick, 1/18.2 s, as near as a GIF can say

// The colour-dependent rules of the style sheet, in the reader's colours.
std::string ColourRules() {
  // These rules are appended to kEditionCss, and the order matters: where a selector here is as
  // specific as one there, as with the focused link, the later rule wins.
  std::string css;
  css += ".sheet .l, .sheet .link, .bar .title, .chart .box .t { color: " + CssColour(0x7FFF) +
         "; }\n";
  css += ".bar .shadow { color: " + CssColour(0x0000) + "; }\n";
  css += ".panel .e.entry span { color: " + CssColour(kEntryColour) + "; }\n";
  css += ".panel .e.heading span { color: " + CssColour(kHeadingColour) + "; }\n";
  css += ".panel .e.picked span, .panel a.e:focus span, .panel a.e:hover span { color: " +
         CssColour(kSelectedForeground) + "; background-color: " + CssColour(kSelectedBackground) +
         "; }\n";
  css += ".sheet .link:focus, .sheet .link:focus span { background-color: " + CssColour(0x001F) +
         "; }\n";
  css += ".chart .box b { background: " + CssColour(kBarColour) + "; }\n";
  // The chart's blinking lines look this animation up by its name. Their step-end timing holds
  // each colour until the next keyframe, so the first lasts 43.75% of 0.88 s, which is 0.385 s,
  // and the second the remaining 0.495 s.
  css += "@keyframes blink { 0% { background: " + CssColour(kBlinkGrey) +
         "; } 43.75% { background: " + CssColour(kBlinkLight) + "; } }\n";
  return css;
}

// Replaces whatever the file held. A failed open leaves the stream in its failed state, so the one
// check after the write covers opening as well. The exception is not caught in this code and ends
// the whole edition, unlike damage in the issue, which is noted and passed over.
void WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Goes through the binary writer, so line ends and UTF-8 bytes reach the file exactly as they
// stand in the string.
void WriteText(const fs::path& path, const std::string& text) {
  WriteBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Px(int v) { return std::to_string(v) + "px"; }

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // Where char is signed, a Cyrillic byte would be negative and pass the test for control
    // characters; the unsigned copy prevents that.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else if (c == '<') {
      // The escape reads back as the same character, but the output can no longer contain a
      // literal closing script tag.
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Takes spaces and tabs off the end but only spaces off the front. A string of blanks comes back
// empty, which callers use as the sign that there is no title.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t first = 0;
  while (first < s.size() && s[first] == ' ') ++first;
  return s.substr(first);
}

// The characters the reader's glyphs show, one a code.
std::array<char32_t, 256> GlyphCharacters() {
  // Converts each of the 256 codes to UTF-8 and decodes the sequence back to one code point for
  // the font's character table. The bytes D0 90, for example, give 0x10 << 6 | 0x10 = 0x410. A
  // result that is empty or longer than three bytes leaves the entry 0.
  std::array<char32_t, 256> characters{};
  for (int code = 0; code < 256; ++code) {
    const std::string utf8 = IssueTextToUtf8(std::string(1, static_cast<char>(code)));
    char32_t c = 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (utf8.size() == 1)
      c = b(0);
    else if (utf8.size() == 2)
      c = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    else if (utf8.size() == 3)
      c = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    characters[code] = c;
  }
  return characters;
}

// A section block as far as the file holds it, and no more entries than the reader keeps.
struct ReadSection {
  SectionBlock Block;
  // Kept uncut, so WriteSection can report the original number after the items have been limited.
  std::size_t Count = 0;  // as the block says
  // False when even the bytes before the first item are not there; Block then keeps its default
  // state.
  bool Readable = false;
  bool Cut = false;  // by the file's end
};

// Copies the part of the block that can be used and corrects the item count in the copy before
// parsing it. A negative offset is treated like one past the end: the result is not Readable. If
// the block names 10 items and 6 whole ones fit, Count is 10, Cut is true and Block holds 6.
ReadSection ReadSectionAt(const IssueFile& issue, std::int64_t offset) {
  ReadSection read;
  const auto bytes = offset >= 0 ? issue.From(offset) : std::span<const std::uint8_t>();
  if (bytes.size() < SectionBlock::kItemsOffset) return read;
  read.Readable = true;
  const std::size_t count = bytes[SectionBlock::Layout::ItemCount.Offset] |
                            bytes[SectionBlock::Layout::ItemCount.Offset + 1] << 8;
  read.Count = count;
  std::size_t whole =
      std::min(count, (bytes.size() - SectionBlock::kItemsOffset) / SectionItem::kBytes);
  // Has to come before the limit on the next line: a complete block with too many entries is not
  // cut by the file's end, and WriteSection words the two cases differently.
  read.Cut = whole < count;
  whole = std::min(whole, kMaxSectionEntries);
  std::vector<std::uint8_t> block(
      bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(SectionBlock::ItemOffset(whole)));
  // The count is stored low byte first, so 400 (0x190) becomes 0x90, 0x01. Without this, Parse
  // would be told of items that the copy no longer contains.
  block[SectionBlock::Layout::ItemCount.Offset] = static_cast<std::uint8_t>(whole);
  block[SectionBlock::Layout::ItemCount.Offset + 1] = static_cast<std::uint8_t>(whole >> 8);
  read.Block = SectionBlock::Parse(block);
  return read;
}

// State of one run. The issue, its header and the repair list are held by reference and have to
// outlive the object. Write is the one public operation, and its stages fill the maps and the
// index as they go, so a second run needs a new object.
class Edition {
 public:
  Edition(const IssueFile& issue, fs::path dir, RepairList& repairs)
      : issue_(issue), h_(issue.Header()), dir_(std::move(dir)), repairs_(repairs) {}

  void Write(const std::optional<std::vector<std::uint8_t>>& music);

 private:
  // The name serves as file name, as link address and as key of parent_ and title_, so pages
  // should be named through these functions alone. The total is passed along with the number
  // because PartName takes both.
  std::string ArticlePage(unsigned n) const {
    return Name("article", n, h_.ArticleCount) + ".html";
  }
  std::string SectionPage(unsigned n) const {
    return Name("section", n, h_.SectionCount) + ".html";
  }
  std::string ChartPage(unsigned n) const { return Name("chart", n, h_.ListCount) + ".html"; }
  static std::string Name(const char* kind, unsigned n, unsigned count) {
    return PartName(kind, n, count);
  }
  // Parts are numbered from 1, so a target of 0 never exists.
  bool ArticleExists(unsigned n) const { return n >= 1 && n <= h_.ArticleCount; }
  bool SectionExists(unsigned n) const { return n >= 1 && n <= h_.SectionCount; }
  bool ListExists(unsigned n) const { return n >= 1 && n <= h_.ListCount; }

  // A picture drawn from the screen's corner, of which the reader takes the part `needed` wide
  // and high (0 where it is missing).
  HiColourImage ScreenPicture(std::int32_t offset, const std::string& what, int needed_width,
                              int needed_height);
  std::optional<IndexedPictureRecord> Picture(std::int32_t offset, const std::string& what);
  std::vector<IndexedPictureRecord> AnimationFrames(std::int32_t offset, std::int32_t end,
                                                    const Rect& bounds, const std::string& what);
  std::optional<StoredArticle> Article(unsigned n, std::vector<std::string>& notes) const;
  std::optional<ListResource> List(unsigned n, std::vector<std::string>& notes) const;

  void WriteAssets(const std::optional<std::vector<std::uint8_t>>& music);
  void MapPages();
  void WriteCover();
  void WriteSection(unsigned n);
  void WriteArticle(unsigned n, bool info);
  void WriteChart(unsigned n);
  void WriteSearch();
  void WriteSameAs(const std::string& page, const std::string& target);
  // The first number of its table that names the same stored part: a damaged table may name one
  // part thousands of times, which is read and shown once.
  unsigned FirstOf(std::map<std::int64_t, unsigned>& first, std::int64_t offset, unsigned n) {
    // try_emplace leaves an existing entry alone, so the answer is the lowest number only if the
    // numbers are offered in ascending order. If articles 3 and 7 share an offset, 3 returns 3 and
    // 7 also returns 3.
    return first.try_emplace(offset, n).first->second;
  }

  std::string Document(const std::string& title, const std::string& body_class,
                       const std::string& back, const std::string& screen,
                       const std::string& extra_nav = "", const std::string& scripts = "") const;
  std::string TitleBar(const std::string& cp866_title) const;

  const IssueFile& issue_;
  const DataFileHeader& h_;
  fs::path dir_;
  RepairList& repairs_;
  // Filled by WriteAssets, which builds the composed page backgrounds from them.
  HiColourImage background_, dim_, backdrop_, list_background_, info_picture_;
  // Set only after music.ogg has been written, so the cover never offers a player for a file that
  // failed.
  bool music_ = false;
  // Entries are added but not replaced: whichever page reaches another first stays its way back.
  std::map<std::string, std::string> parent_;  // page -> the page it is reached from
  // MapPages enters titles taken from lists; Write then replaces those of articles and charts
  // whose own title is not blank.
  std::map<std::string, std::string> title_;   // page -> its title, UTF-8
  // Section number to cover entry, counted from 0. The first entry that names the section counts,
  // and WriteSection shows its picture beside the list.
  std::map<unsigned, int> cover_entry_of_;
  // These maps go from a part's offset to the first number that has it. Write fills all three
  // before it writes the pages that look numbers up in them.
  std::map<std::int64_t, unsigned> first_article_, first_list_,
      first_section_;  // section -> the cover entry that opens it
  // One JSON object for each article page, separated by commas. WriteSearch adds the brackets
  // around them.
  std::string search_index_;
};

// Returns nothing for a picture that does not parse or has no area, and the caller decides what
// stands in. A damaged stream alone is no reason to refuse: if the bytes that were decoded still
// parse, the picture is used and the damage noted.
std::optional<IndexedPictureRecord> Edition::Picture(std::int32_t offset, const std::string& what) {
  const DecodedResource resource = issue_.ResourceAt(offset);
  auto record = IndexedPictureRecord::Parse(resource.Bytes);
  if (!record || record->Width == 0 || record->Height == 0) {
    repairs_.Add(what + " picture", "it cannot be read; left out");
    return std::nullopt;
  }
  if (!resource.Ok())
    repairs_.Add(what + " picture", "its compressed stream is damaged; shown as far as it reads");
  return record;
}

// Hands back a picture of screen size whatever was stored, so the compositions in WriteAssets can
// take their regions without checking sizes. The needed width and height decide only whether a
// shortfall is noted; they do not change the result. An unreadable picture gives a black screen
// instead of stopping the run.
HiColourImage Edition::ScreenPicture(std::int32_t offset, const std::string& what, int needed_width,
                                     int needed_height) {
  const DecodedResource resource = issue_.ResourceAt(offset);
  auto record = IndexedPictureRecord::Parse(resource.Bytes);
  if (!record || record->Width == 0 || record->Height == 0) {
    repairs_.Add(what + " picture", "it cannot be read; a black one stands in");
    return HiColourImage(kScreenWidth, kScreenHeight);
  }
  if (!resource.Ok())
    repairs_.Add(what + " picture", "its compressed stream is damaged; shown as far as it reads");
  // The backdrop, for instance, is asked for 640 x 31, since its title strip ends at row 30. A
  // height of 20 is noted and a height of 31 is not.
  if (record->Width < needed_width || record->Height < needed_height) {
    repairs_.Add(what + " picture", "it is " + std::to_string(record->Width) + " x " +
                                        std::to_string(record->Height) + ", smaller than the " +
                                        std::to_string(needed_width) + " x " +
                                        std::to_string(needed_height) +
                                        " the reader takes of it; black where it ends");
  }
  return HiColourImage::From(*record).Region(0, 0, kScreenWidth, kScreenHeight);
}

// The frames as the reader keeps them: the 200 x 160 pixels at each frame's corner, of which
// only the part on the screen is ever seen.
std::vector<IndexedPictureRecord> Edition::AnimationFrames(std::int32_t offset, std::int32_t end,
                                                           const Rect& bounds,
                                                           const std::string& what) {
  // The end offset and the frame limit go to the decoder with the start. Frames completed before a
  // problem are kept and used.
  const FlicDecodeResult result =
      DecodeFlicAnimation(issue_.Bytes(), offset, end, kAnimationMaxFrames);
  if (!result.Problems.empty()) {
    repairs_.Add(what + " animation", "it cannot be decoded completely; its " +
                                          std::to_string(result.Frames.size()) +
                                          " whole frames are shown");
  }
  // The smallest of three widths counts: the reader's frame, the space from the item's left edge
  // to the screen's right edge, and the animation's own width. With a left edge at 500 at most 140
  // columns remain.
  const int w =
      std::min<int>({kAnimationFrameWidth, kScreenWidth - bounds.ax, result.Header.Width});
  const int hgt =
      std::min<int>({kAnimationFrameHeight, kScreenHeight - bounds.ay, result.Header.Height});
  std::vector<IndexedPictureRecord> frames;
  // Has to stand before the resize below, where a negative size would turn into a huge unsigned
  // one. The callers treat an empty result like an animation without frames.
  if (w <= 0 || hgt <= 0) return frames;
  for (const IndexedPictureRecord& f : result.Frames) {
    IndexedPictureRecord c;
    c.Width = static_cast<std::uint16_t>(w);
    c.Height = static_cast<std::uint16_t>(hgt);
    // Each frame carries its own palette along, because the cropped indices mean nothing without
    // it.
    c.Palette = f.Palette;
    c.Indices.resize(std::size_t(w) * hgt);
    for (int y = 0; y < hgt; ++y) {
      for (int x = 0; x < w; ++x) c.Indices[std::size_t(y) * w + x] = f.At(x, y);
    }
    frames.push_back(std::move(c));
  }
  return frames;
}

// Brings damaged data to a consistent length before parsing: the item count is lowered to the
// whole items present, the text is padded to its stated length, and the padding is cut off again
// afterwards. Problems go to notes, not to the repair list, because Write reads each article once
// for its title and again for its page, and only the second reading should report.
std::optional<StoredArticle> Edition::Article(unsigned n, std::vector<std::string>& notes) const {
  const DecodedResource resource =
      issue_.ResourceAt(issue_.ArticleOffset(static_cast<std::uint16_t>(n)));
  if (!resource.Ok()) notes.push_back("its compressed stream is damaged; shown as far as it reads");
  std::vector<std::uint8_t> bytes = resource.Bytes;
  if (bytes.size() < ArticleHeader::kBytes) {
    notes.push_back("its header cannot be read; the page is empty");
    return std::nullopt;
  }
  const ArticleHeader header =
      ArticleHeader::Parse(std::span(bytes).first<ArticleHeader::kBytes>());
  // The length the header promises: header, items, then text. Only shorter data goes through the
  // repair below.
  const std::size_t needed = StoredArticle::ItemOffset(header.ItemCount) + header.TextLength;
  std::size_t text_available = header.TextLength;
  if (bytes.size() < needed) {
    const std::size_t items_end = StoredArticle::ItemOffset(header.ItemCount);
    if (bytes.size() < items_end) {
      notes.push_back("its items run past the end of its data; those cut are left out");
      // The last item counts only if all of its bytes are there. Because the data ends within the
      // items, none of the text exists, hence text_available is 0.
      const std::size_t whole = (bytes.size() - ArticleHeader::kBytes) / ArticleItem::kBytes;
      bytes.resize(StoredArticle::ItemOffset(whole));
      bytes[ArticleHeader::Layout::ItemCount.Offset] = static_cast<std::uint8_t>(whole);
      bytes[ArticleHeader::Layout::ItemCount.Offset + 1] = static_cast<std::uint8_t>(whole >> 8);
      text_available = 0;
    } else {
      text_available = bytes.size() - items_end;
      notes.push_back("its text runs past the end of its data; shown as far as it reads");
    }
    // Pads with zeros to the length that the possibly lowered item count and the stated text
    // length require. After the items were cut, the quotient gives exactly the whole items kept;
    // if only the text was short, it is at least ItemCount and the minimum picks ItemCount.
    bytes.resize(
        StoredArticle::ItemOffset(std::min<std::size_t>(
            header.ItemCount, (bytes.size() - ArticleHeader::kBytes) / ArticleItem::kBytes)) +
            header.TextLength,
        0);
  }
  StoredArticle article = StoredArticle::Parse(bytes);
  // Removes the zero padding, so that it does not turn up as text on the page or in the search
  // index.
  article.Text.resize(std::min(article.Text.size(), text_available));
  if (article.Items.size() > kMaxArticleItems) {
    notes.push_back("it has " + std::to_string(article.Items.size()) +
                    " items; the reader keeps the first 100, the others are left out");
    // Pictures runs parallel to Items and is read by the same index, so both are shortened
    // together.
    article.Items.resize(kMaxArticleItems);
    article.Pictures.resize(kMaxArticleItems);
  }
  return article;
}

// Works as Article does, but entries are the last thing in this record. Cutting the data after the
// last whole entry and correcting the count is therefore enough, with no padding.
std::optional<ListResource> Edition::List(unsigned n, std::vector<std::string>& notes) const {
  const DecodedResource resource =
      issue_.ResourceAt(issue_.ListOffset(static_cast<std::uint16_t>(n)));
  if (!resource.Ok()) notes.push_back("its compressed stream is damaged; shown as far as it reads");
  std::vector<std::uint8_t> bytes = resource.Bytes;
  if (bytes.size() < ListResource::kEntriesOffset) {
    notes.push_back("its title cannot be read; the chart is empty");
    return std::nullopt;
  }
  const std::size_t count = bytes[ListResource::Layout::EntryCount.Offset] |
                            bytes[ListResource::Layout::EntryCount.Offset + 1] << 8;
  // With 20 entries stated and bytes for 12 and a half, whole is 12 and the half entry is dropped.
  const std::size_t whole =
      std::min(count, (bytes.size() - ListResource::kEntriesOffset) / ChartEntry::kBytes);
  if (whole < count) {
    notes.push_back("its entries run past the end of its data; those cut are left out");
    bytes.resize(ListResource::EntryOffset(whole));
    bytes[ListResource::Layout::EntryCount.Offset] = static_cast<std::uint8_t>(whole);
    bytes[ListResource::Layout::EntryCount.Offset + 1] = static_cast<std::uint8_t>(whole >> 8);
  }
  ListResource list = ListResource::Parse(bytes);
  if (list.Entries.size() > ListResource::kMaxEntries) {
    notes.push_back("it has " + std::to_string(list.Entries.size()) +
                    " entries; the reader keeps the first 100, the others are left out");
    list.Entries.resize(ListResource::kMaxEntries);
  }
  return list;
}

// Wraps one screen in the common page. Title is escaped here; screen, extra_nav and scripts are
// inserted as finished HTML, so their makers have to escape what they contain. The body class is
// more than styling: the page script tests for cover and section, and this function tests for
// info, cover and search. The back page, if there is one, goes into data-back for the Escape key
// as well as into the visible link.
std::string Edition::Document(const std::string& title, const std::string& body_class,
                              const std::string& back, const std::string& screen,
                              const std::string& extra_nav, const std::string& scripts) const {
  std::string html = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=656\">\n";
  html += "<title>" + HtmlEscape(title) + "</title>\n";
  html += "<link rel=\"stylesheet\" href=\"assets/edition.css\">\n</head>\n";
  html += "<body class=\"" + body_class + "\"";
  if (!back.empty()) html += " data-back=\"" + back + "\"";
  html += " data-info=\"info.html\">\n";
  html += screen;
  html += "<nav>";
  if (!back.empty()) {
    // The link is labelled with the other page's title, so title_ has to be complete before pages
    // are written. An unknown or blank title gives the general word for back.
    const auto t = title_.find(back);
    html += "<a href=\"" + back + "\">← " +
            HtmlEscape(t != title_.end() && !t->second.empty() ? t->second : "Назад") + "</a>";
  }
  // Left out when the way back already leads to the cover, which would give two links to one page.
  if (back != "index.html" && body_class != "cover") html += "<a href=\"index.html\">Обложка</a>";
  // A search within the class, since the information page has two class names, article and info.
  if (body_class.find("info") == std::string::npos) html += "<a href=\"info.html\">Информация</a>";
  if (body_class != "search") html += "<a href=\"search.html\">Поиск</a>";
  html += extra_nav + "</nav>\n";
  // Page scripts come before the common one and run in the order they were passed.
  html += scripts;
  html += "<script src=\"assets/edition.js\"></script>\n</body>\n</html>\n";
  return html;
}

// Writes the title twice: the style sheet puts the shadow 2 pixels right and 1 down, and the
// heading, coming later, is painted over it. The shadow is hidden from screen readers so the title
// is not read out twice.
std::string Edition::TitleBar(const std::string& cp866_title) const {
  const std::string centred = CenteredTitle(cp866_title);
  return "<div class=\"bar\"><div class=\"t shadow\" aria-hidden=\"true\">" +
         DrawnTextHtml(centred, false) + "</div><h1 class=\"t title\">" +
         DrawnTextHtml(centred, false) + "</h1></div>\n";
}

// Has to run before the pages are written. It creates the folders, fills the shared images and
// sets music_, and WriteCover tests for the door and sign files it leaves behind.
void Edition::WriteAssets(const std::optional<std::vector<std::uint8_t>>& music) {
  const fs::path assets = dir_ / "assets";
  fs::create_directories(assets);
  fs::create_directories(dir_ / "pictures");
  WriteBytes(assets / "zemrak.ttf", WebFontTrueType(Font8x16, GlyphCharacters()));
  WriteText(assets / "edition.css", std::string(kEditionCss) + ColourRules());
  WriteText(assets / "edition.js", kEditionScript);
  WriteText(assets / "search.js", kSearchScript);

  // What the reader takes of each: the whole screen of the cover; the backdrop's title strip,
  // rows 15 to 30; the list background's columns 2 to 81 of rows 0 to 360; the information
  // picture's columns 2 to 202 of every row.
  background_ = ScreenPicture(h_.BackgroundPicture, "the cover", kScreenWidth, kScreenHeight);
  dim_ = background_.Darkened();
  backdrop_ = ScreenPicture(h_.ArticleBackdrop, "the article backdrop", kScreenWidth,
                            kTitleBarY + kRowHeight);
  list_background_ =
      ScreenPicture(h_.ListBackground, "the list background", kStripWidth + 2, kStripHeight);
  info_picture_ =
      ScreenPicture(h_.InfoPicture, "the information panel", kInfoPictureColumns, kScreenHeight);
  WritePicturePng(assets / "cover.png", background_);
  WritePicturePng(assets / "cover-dark.png", dim_);

  // The article page: the darkened cover with the backdrop over it, the title bar's strip of the
  // backdrop itself, the text rows over the darkened cover alone.
  HiColourImage article = dim_;
  article.OverlayNonZero(backdrop_, 0, 0);
  // The overlay above let the cover show through zero pixels of the backdrop. Here rows 15 to 30
  // are replaced as a whole, so the order of the two steps cannot be swapped.
  article.Put(backdrop_.Region(0, kTitleBarY, kScreenWidth, kRowHeight), 0, kTitleBarY);
  // Restores rows 90 to 473 to the plain darkened cover, removing what the overlay drew behind the
  // text.
  article.Put(dim_.Region(0, kArticleTop, kScreenWidth, kArticleRowsShown * kRowHeight), 0,
              kArticleTop);
  WritePicturePng(assets / "article.png", article);

  // The information panel as its slide-in leaves it: every step draws the picture's columns 2s
  // to 202 from the screen's left edge, its pixels of value 0 letting the earlier steps show.
  HiColourImage info = dim_;
  // Runs downwards because later steps are drawn over earlier ones. Step 100 takes 3 columns from
  // column 200, and step 1 takes 201 columns from column 2.
  for (int s = kInfoSlideSteps; s >= 1; --s) {
    info.OverlayNonZero(info_picture_.Region(2 * s, 0, kInfoPictureColumns - 2 * s, kScreenHeight),
                        0, 0);
  }
  WritePicturePng(assets / "info.png", info);

  // The chart: the darkened cover with the backdrop, and the two strips of the list background
  // as their last step draws them, over the darkened cover.
  HiColourImage chart = dim_;
  chart.OverlayNonZero(backdrop_, 0, 0);
  // Drops the first two columns, so strip column 0 is picture column 2 and column 79 is 81.
  HiColourImage strip = list_background_.Region(2, 0, kStripWidth, kStripHeight);
  HiColourImage left = dim_.Region(0, kStripTop, kStripWidth, kStripHeight);
  left.OverlayNonZero(strip, 0, 0);
  chart.Put(left, 0, kStripTop);
  HiColourImage mirrored(kStripWidth, kStripHeight);
  for (int y = 0; y < kStripHeight; ++y) {
    // Column 0 takes column 79 and column 79 takes column 0, so the right strip is the left one
    // seen in a mirror.
    for (int x = 0; x < kStripWidth; ++x) mirrored.At(x, y) = strip.At(kStripWidth - 1 - x, y);
  }
  HiColourImage right = dim_.Region(kRightStripX, kStripTop, kStripWidth, kStripHeight);
  right.OverlayNonZero(mirrored, 0, 0);
  chart.Put(right, kRightStripX, kStripTop);
  WritePicturePng(assets / "chart.png", chart);

  // Each entry gets a file even when its picture cannot be read, a single transparent pixel,
  // because WriteCover refers to all of them without checking.
  for (int k = 0; k < DataFileHeader::kCoverEntries; ++k) {
    auto picture = Picture(h_.CoverPicture(k), "cover entry " + std::to_string(k + 1));
    HiColourImage image = picture ? HiColourImage::From(*picture) : HiColourImage(1, 1);
    image.ZeroTransparent();
    WritePicturePng(assets / ("cover-entry-" + std::to_string(k + 1) + ".png"), image);
  }

  const auto exit =
      AnimationFrames(h_.ExitAnimation, kExitAnimationEndOffset, kExitItemBounds, "the exit");
  if (!exit.empty()) {
    HiColourImage rest = HiColourImage::From(exit.front());
    rest.ZeroTransparent();
    WritePicturePng(assets / "exit.png", rest);
    // With 13 frames or more the first 13 are taken; an animation of 9 opens with all 9.
    const std::size_t open = std::min<std::size_t>(kExitOpenFrames, exit.size());
    std::vector<IndexedPictureRecord> opening(exit.begin(), exit.begin() + open);
    WriteFramesGif(assets / "exit-open.gif", opening, 5, false);
    // The door closes by the same frames backwards, at 10 hundredths of a second each instead of
    // 5: 13 frames open in 0.65 s and close in 1.3 s.
    std::vector<IndexedPictureRecord> closing(opening.rbegin(), opening.rend());
    WriteFramesGif(assets / "exit-close.gif", closing, 10, false);
    if (exit.size() < kExitAnimationMinFrames) {
      repairs_.Add("the exit animation",
                   "it has " + std::to_string(exit.size()) +
                       " frames, fewer than the reader shows; its last stands in for the rest");
    }
  } else {
    repairs_.Add("the exit animation", "it has no frame; the door is left out");
  }
  const auto sign = AnimationFrames(h_.InfoAnimation, kInfoAnimationEndOffset, kInfoItemBounds,
                                    "the information");
  if (!sign.empty()) {
    // The loop runs through all frames but the last two, one a tick.
    const std::size_t looped = sign.size() > 2 ? sign.size() - 2 : sign.size();
    // 20 frames give a loop of 18. With one or two frames all are used, since taking two away
    // would leave nothing to write.
    WriteFramesGif(assets / "info.gif", std::span(sign).first(looped), kTickCentiseconds, true);
    // Frame numbers start at 1 and the vector at 0, hence the subtraction: normally index 9, but
    // index 5 when there are only 6 frames.
    HiColourImage still =
        HiColourImage::From(sign[std::min<std::size_t>(kInfoStillFrame, sign.size()) - 1]);
    still.ZeroTransparent();
    WritePicturePng(assets / "info-still.png", still);
    if (sign.size() < kInfoAnimationMinFrames) {
      repairs_.Add("the information animation",
                   "it has " + std::to_string(sign.size()) +
                       " frames, fewer than the reader shows; its last stands in for frame 10");
    }
  } else {
    repairs_.Add("the information animation", "it has no frame; the sign is left out");
  }

  // The cover as a contents list finds it: the animated items at their first frames.
  HiColourImage still = background_;
  // Drawn only when a frame exists; otherwise the background shows at that place, in keeping with
  // the door or sign being left out of the cover page.
  if (!exit.empty())
    still.OverlayNonZero(HiColourImage::From(exit.front()), kExitItemBounds.ax, kExitItemBounds.ay);
  if (!sign.empty())
    still.OverlayNonZero(HiColourImage::From(sign.front()), kInfoItemBounds.ax, kInfoItemBounds.ay);
  WritePicturePng(assets / "cover-still.png", still);

  // No music given is not a fault and is not noted. Music that cannot be rendered is noted, and
  // the edition goes on without it.
  if (music) {
    std::string problem;
    if (const auto ogg = RenderMusicOgg(*music, problem)) {
      WriteBytes(assets / "music.ogg", *ogg);
      music_ = true;
    } else {
      repairs_.Add("the music", problem + "; the edition has no music");
    }
  }
}

// Walks breadth first from the cover through the sections to learn where each page is first
// reached from and what it is called there. The titles of the three fixed pages are entered first.
void Edition::MapPages() {
  title_["index.html"] = "Обложка";
  title_["info.html"] = "Информация";
  title_["search.html"] = "Поиск";
  // Entered before the walk, so a section that also lists the information article does not become
  // its way back.
  if (ArticleExists(h_.InfoArticleNumber()))
    parent_[ArticlePage(h_.InfoArticleNumber())] = "index.html";
  const auto set_parent = [&](const std::string& page, const std::string& from) {
    parent_.try_emplace(page, from);
  };
  const auto set_title = [&](const std::string& page, const std::string& cp866) {
    // A blank title is not entered, which leaves the place free for a later list that has a real
    // one.
    const std::string t = Trimmed(DrawnText(cp866));
    if (!t.empty()) title_.try_emplace(page, t);
  };
  // The pages in the order the reader reaches them: the cover's sections, and from each what it
  // lists; a page's way back leads where it was first reached from.
  std::deque<std::pair<unsigned, std::string>> open;
  const ReadSection cover = ReadSectionAt(issue_, h_.CoverBlockOffset);
  for (std::size_t k = 0; k < DataFileHeader::kCoverEntries && k < cover.Block.Items.size(); ++k) {
    // The position k in the block is also the number of the cover picture, so it is kept even
    // where earlier entries lead nowhere.
    const SectionItem& item = cover.Block.Items[k];
    if (SectionExists(item.Target)) {
      cover_entry_of_.try_emplace(item.Target, static_cast<int>(k));
      set_title(SectionPage(item.Target), item.Title);
      // A parent entry doubles as the mark that a section has been queued. If section 1 lists 2
      // and 2 lists 1, section 1 already has its parent and is not queued again; without this test
      // the loop would never end.
      if (!parent_.contains(SectionPage(item.Target))) {
        set_parent(SectionPage(item.Target), "index.html");
        open.emplace_back(item.Target, SectionPage(item.Target));
      }
    }
  }
  while (!open.empty()) {
    // Copies the pair, because pop_front destroys the element and the page name is needed through
    // the whole loop below.
    const auto [n, page] = open.front();
    open.pop_front();
    const ReadSection read =
        ReadSectionAt(issue_, issue_.SectionOffset(static_cast<std::uint16_t>(n)));
    for (const SectionItem& item : read.Block.Items) {
      // The kinds are 1 for an article, 2 for a section and 3 for a chart. Only sections lead on
      // to further lists, so only they are queued.
      if (item.Kind == 1 && ArticleExists(item.Target)) {
        set_parent(ArticlePage(item.Target), page);
        set_title(ArticlePage(item.Target), item.Title);
      } else if (item.Kind == 3 && ListExists(item.Target)) {
        set_parent(ChartPage(item.Target), page);
        set_title(ChartPage(item.Target), item.Title);
      } else if (item.Kind == 2 && SectionExists(item.Target)) {
        set_title(SectionPage(item.Target), item.Title);
        if (!parent_.contains(SectionPage(item.Target))) {
          set_parent(SectionPage(item.Target), page);
          open.emplace_back(item.Target, SectionPage(item.Target));
        }
      }
    }
  }
}

// Lays the screen out in painting order: highlights, door, entry strips, and last the sign with
// its link area. For an entry that leads nowhere the highlight remains but no strip is made.
void Edition::WriteCover() {
  std::string s = "<div class=\"screen\" style=\"background-image:url(assets/cover.png)\">\n";
  const ReadSection cover = ReadSectionAt(issue_, h_.CoverBlockOffset);
  if (!cover.Readable)
    repairs_.Add("the cover block", "it cannot be read; the cover has no entries");
  std::string strips, highlights;
  for (int k = 0; k < DataFileHeader::kCoverEntries; ++k) {
    const fs::path picture = dir_ / "assets" / ("cover-entry-" + std::to_string(k + 1) + ".png");
    // Read again here only for the size. Without a usable picture both measures are 0, and the
    // entry gets no strip further down.
    const auto record = IndexedPictureRecord::Parse(issue_.ResourceAt(h_.CoverPicture(k)).Bytes);
    const int w = record ? record->Width : 0, hgt = record ? record->Height : 0;
    const int x1 = kCoverEntryPositions[k].x, y1 = kCoverEntryPositions[k].y;
    const int x2 = x1 + w, y2 = y1 + hgt;
    // Written before the tests that skip an entry. The page script finds a highlight by its
    // position among all of them, so leaving one out would shift those after it. The first is
    // visible at the start.
    highlights += "<img class=\"highlight" + std::string(k == 0 ? " on" : "") +
                  "\" src=\"assets/cover-entry-" + std::to_string(k + 1) +
                  ".png\" alt=\"\" style=\"left:" + Px(x1) + ";top:" + Px(y1) + "\">\n";
    if (static_cast<std::size_t>(k) >= cover.Block.Items.size()) {
      if (cover.Readable)
        repairs_.Add("cover entry " + std::to_string(k + 1),
                     "it is missing from the cover block; it opens nothing");
      continue;
    }
    const SectionItem& item = cover.Block.Items[k];
    if (!SectionExists(item.Target)) {
      repairs_.Add("cover entry " + std::to_string(k + 1),
                   "it names section " + std::to_string(item.Target) +
                       ", which does not exist; it opens nothing");
      continue;
    }
    if (w == 0 || hgt == 0) continue;
    // The strip: x from x1 to x2, y from y1 + 40 + d to y2 + d, d = x * skew / 128 (both ends of
    // each included).
    const auto d = [](int x) { return static_cast<std::int16_t>(x * kCoverSkew) / 128; };
    // The slope is negative, so the strip rises to the right. Take x from 128 to 256 and y from
    // 100 to 200: the shifts are -11 and -22, top is 100 + 40 - 22 = 118 and bottom is 200 - 11 +
    // 1 = 190, the box that encloses the slanted shape.
    const int top = y1 + kCoverStripTopCut + std::min(d(x1), d(x2));
    const int bottom = y2 + std::max(d(x1), d(x2)) + 1;
    if (bottom <= top) continue;
    // Both end columns belong to the strip: 128 to 256 makes 129.
    const int width = x2 - x1 + 1;
    // Corners are given relative to the element, so top is taken off. In the example above the
    // left side runs from 11 to 72 and the right side from 0 to 61.
    const auto pt = [&](int x, int y) { return Px(x) + " " + Px(y - top); };
    const std::string polygon = "polygon(" + pt(0, y1 + kCoverStripTopCut + d(x1)) + "," +
                                pt(width, y1 + kCoverStripTopCut + d(x2)) + "," +
                                pt(width, y2 + d(x2) + 1) + "," + pt(0, y2 + d(x1) + 1) + ")";
    // The entry number is written out because skipped entries make the link's own position differ
    // from it. The title inside is transparent and serves as the link's name.
    strips += "<a class=\"entry-strip\" href=\"" + SectionPage(item.Target) + "\" data-entry=\"" +
              std::to_string(k) + "\" style=\"left:" + Px(x1) + ";top:" + Px(top) +
              ";width:" + Px(width) + ";height:" + Px(bottom - top) + ";clip-path:" + polygon +
              "\">" + HtmlEscape(Trimmed(DrawnText(item.Title))) + "</a>\n";
  }
  s += highlights;
  const int ix = kInfoItemBounds.ax, iy = kInfoItemBounds.ay;
  // WriteAssets writes this file only when the animation has a frame, so its presence decides
  // whether the cover has a door.
  if (fs::exists(dir_ / "assets" / "exit.png")) {
    s += "<img class=\"door\" src=\"assets/exit.png\" data-open=\"assets/exit-open.gif\" "
         "data-close=\"assets/exit-close.gif\" alt=\"\" style=\"left:" +
         Px(kExitItemBounds.ax) + ";top:" + Px(kExitItemBounds.ay) + "\">\n";
    // The area takes the pointer in place of the door, whose picture ignores it. Both edges of the
    // bounds are included, hence the 1 added to width and height.
    s += "<div class=\"door-area\" title=\"Выход\" style=\"left:" + Px(kExitItemBounds.ax) +
         ";top:" + Px(kExitItemBounds.ay) +
         ";width:" + Px(kExitItemBounds.bx - kExitItemBounds.ax + 1) +
         ";height:" + Px(kExitItemBounds.by - kExitItemBounds.ay + 1) + "\"></div>\n";
  }
  s += strips;
  // The sign's area comes after the strips, as the information item comes after the cover; its
  // pictures follow it, for the style sheet's rules of the pointer resting on it.
  s += "<a class=\"sign-area\" href=\"info.html\" title=\"Информация\" style=\"left:" + Px(ix) +
       ";top:" + Px(iy) + ";width:" + Px(kInfoItemBounds.bx - ix + 1) +
       ";height:" + Px(kInfoItemBounds.by - iy + 1) +
       "\"><span style=\"color:transparent\">Информация</span></a>\n";
  if (fs::exists(dir_ / "assets" / "info.gif")) {
    s += "<div class=\"sign\" style=\"left:" + Px(ix) + ";top:" + Px(iy) +
         "\" aria-hidden=\"true\"><img class=\"loop\" src=\"assets/info.gif\" alt=\"\" "
         "style=\"left:0;top:0\">"
         "<img class=\"still\" src=\"assets/info-still.png\" alt=\"\" "
         "style=\"left:0;top:0\"></div>\n";
  }
  s += "</div>\n";
  std::string nav;
  if (music_) {
    nav =
        " <audio controls loop preload=\"none\" src=\"assets/music.ogg\" title=\"Музыка\"></audio>";
  }
  WriteText(dir_ / "index.html", Document("Земрак", "cover", "", s, nav));
}

// Shows the section as a framed list over the resting cover. Its numbers have to be checked
// against the part's own table before linking, and a section that the walk never reached still
// gets a page, with a general title and the cover as its way back.
void Edition::WriteSection(unsigned n) {
  const std::string page = SectionPage(n);
  const ReadSection read =
      ReadSectionAt(issue_, issue_.SectionOffset(static_cast<std::uint16_t>(n)));
  if (!read.Readable) {
    repairs_.Add("section " + std::to_string(n),
                 "its block runs past the end of the file; its list is empty");
  } else if (read.Cut) {
    repairs_.Add("section " + std::to_string(n),
                 "its block runs past the end of the file; the entries cut are left out");
  }
  // Tested on the stated count, since the items themselves have already been limited by
  // ReadSectionAt. This note can come in addition to one about cut entries.
  if (read.Count > kMaxSectionEntries) {
    repairs_.Add("section " + std::to_string(n),
                 "it has " + std::to_string(read.Count) +
                     " entries; the reader keeps the first 400, the others are left out");
  }
  const std::vector<SectionItem>& items = read.Block.Items;
  // The longest title sets the panel's width, but never below 45 characters nor above 78.
  std::size_t width = kPanelMinColumns;
  for (const SectionItem& item : items) width = std::max(width, item.Title.size());
  // The reader's panel is at most 78 characters wide; longer titles are cut there.
  width = std::min(width, kPanelMaxColumns);
  // Centres the panel: 45 characters give x 132 and width 376, leaving 132 on the right too. At 78
  // characters x is 0 and the width is the full 640.
  const int ax = (624 - 8 * static_cast<int>(width)) / 2;
  const int panel_width = 16 + 8 * static_cast<int>(width);
  const std::string light = CssColour(kEdgeLight), dark = CssColour(kEdgeDark);
  // Each frame edge is a background layer of one colour, sized to a line one pixel thick. CSS
  // paints the first layer on top, so the edges have to be listed before the dark cover.
  const auto line = [](const std::string& colour, const std::string& where) {
    return "linear-gradient(" + colour + "," + colour + ") " + where + " no-repeat";
  };
  std::string s = "<div class=\"screen\" style=\"background-image:url(assets/cover-still.png)\">\n";
  if (const auto entry = cover_entry_of_.find(n); entry != cover_entry_of_.end()) {
    const int k = entry->second;
    s += "<img src=\"assets/cover-entry-" + std::to_string(k + 1) +
         ".png\" alt=\"\" style=\"left:" + Px(kCoverEntryPositions[k].x) +
         ";top:" + Px(kCoverEntryPositions[k].y) + "\">\n";
  }
  // The darkened cover is shifted by the panel's own position, so the part seen through the panel
  // lines up with the cover around it.
  s += "<div class=\"panel\" style=\"left:" + Px(ax) + ";top:" + Px(kPanelTop) +
       ";width:" + Px(panel_width) + ";height:" + Px(kPanelStrips * kRowHeight) +
       ";background:" + line(light, "0 0/100% 1px") + "," + line(dark, "0 100%/100% 1px") + "," +
       line(light, "0 0/1px 100%") + "," + line(dark, "100% 0/1px 100%") +
       ",url(assets/cover-dark.png) " + Px(-ax) + " " + Px(-kPanelTop) + " no-repeat\">\n";
  // Two pixels narrower than the panel, and set one pixel in by the style sheet, so the rows do
  // not cover the side edges.
  s += "<div class=\"rows\" style=\"top:" + Px(kRowHeight) + ";width:" + Px(panel_width - 2) +
       ";height:" + Px(kPanelEntryRows * kRowHeight) + "\">\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SectionItem& item = items[i];
    // Padded or cut to exactly the panel's characters, so the selection colour fills a whole row
    // even under a short title.
    std::string title = item.Title + std::string(width, ' ');
    title.resize(width);
    const std::string text = "<span>" + DrawnTextHtml(title, false) + "</span>";
    std::string href;
    if (item.Kind == 1 && ArticleExists(item.Target)) href = ArticlePage(item.Target);
    if (item.Kind == 2 && SectionExists(item.Target)) href = SectionPage(item.Target);
    if (item.Kind == 3 && ListExists(item.Target)) href = ChartPage(item.Target);
    // By now an empty address means the number does not exist. Headings, kind 0, and kinds above 3
    // are not expected to lead anywhere and are not noted.
    if (item.Kind >= 1 && item.Kind <= 3 && href.empty()) {
      repairs_.Add("section " + std::to_string(n) + ", entry " + std::to_string(i + 1),
                   std::string("it names ") +
                       (item.Kind == 1   ? "article "
                        : item.Kind == 2 ? "section "
                                         : "list ") +
                       std::to_string(item.Target) + ", which does not exist; it opens nothing");
    }
    // The first entry is selected at the start, whatever its kind; one that opens nothing shows
    // it until the keys or the pointer select another.
    const std::string picked = i == 0 && href.empty() ? " picked" : "";
    if (item.Kind == 0) {
      s += "<div class=\"e heading" + picked + "\">" + text + "</div>\n";
    } else if (href.empty()) {
      s += "<div class=\"e entry" + picked + "\">" + text + "</div>\n";
    } else {
      s += "<a class=\"e entry\" href=\"" + href + "\">" + text + "</a>\n";
    }
  }
  s += "</div>\n</div>\n</div>\n";
  const auto t = title_.find(page);
  const std::string title = t != title_.end() ? t->second : "Раздел " + std::to_string(n);
  const auto p = parent_.find(page);
  WriteText(dir_ / page,
            Document(title, "section", p != parent_.end() ? p->second : "index.html", s));
}

// Writes an article as its own page or, with info set, as the information panel, which differs in
// columns, size and background and has no title bar. The number that serves as information article
// is written both ways when it is the first for its offset. Links are painted over the text lines
// and also merged into the text kept for searching.
void Edition::WriteArticle(unsigned n, bool info) {
  std::vector<std::string> notes;
  const std::optional<StoredArticle> stored = Article(n, notes);
  StoredArticle article = stored ? *stored : StoredArticle{};
  // Always the article's name, for the panel too, so both views share the same picture files.
  const std::string name = PartName("article", n, h_.ArticleCount);
  const std::string page = info ? "info.html" : ArticlePage(n);
  const int columns = info ? kInfoArticleColumns : kArticleColumns;
  const int width = info ? kInfoWidth : kScreenWidth;
  const int rows_shown = info ? kInfoRowsShown : kArticleRowsShown;
  const int top = info ? kInfoTop : kArticleTop;
  const std::vector<std::string> lines = article.Lines();
  // The header's count governs the page. Lines it promises beyond the stored text come out blank.
  const int line_count = article.Header.LineCount;

  std::string s = "<div class=\"screen\" style=\"background-image:url(assets/" +
                  std::string(info ? "info.png" : "article.png") + ")\">\n";
  if (!info) {
    s += TitleBar(article.Header.Title);
    // TopLine 0 of 25 rows: a is 0, b is 25 x 500 / LineCount.
    const int a = 0;
    // 100 lines give 25 x 500 / 100 = 125. 10 lines would give 1250 and are held at 500, the full
    // bar, as is an article without lines.
    const int b = line_count > 0 ? std::min(25 * 500 / line_count, 500) : 500;
    s += "<div class=\"indicator\" data-lines=\"" + std::to_string(line_count) +
         "\"><i style=\"left:0;width:" + Px(a) + ";background:" + CssColour(kScrollAbove) +
         "\"></i><i style=\"left:" + Px(a) + ";width:" + Px(b - a) +
         ";background:" + CssColour(kScrollOnPage) + "\"></i><i style=\"left:" + Px(b) +
         ";width:" + Px(500 - b) + ";background:" + CssColour(kScrollBelow) + "\"></i></div>\n";
  }
  // Short articles are filled up with empty lines, so the sheet never ends above the bottom of the
  // view.
  const int sheet_rows = std::max(line_count, rows_shown);
  s += "<main class=\"page\" id=\"page\" style=\"top:" + Px(top) + ";width:" + Px(width) +
       ";height:" + Px(rows_shown * kRowHeight) +
       "\">\n<div class=\"sheet\" style=\"width:" + Px(width) +
       ";height:" + Px(sheet_rows * kRowHeight) + "\">\n";
  // The search index: each line's glyphs with the link texts put in at their places.
  std::vector<std::string> index_text(static_cast<std::size_t>(std::max(line_count, 0)));
  // Links that stand below the last line; they have no line text to be merged into.
  std::vector<std::pair<int, std::string>> index_extra;
  for (int i = 0; i < line_count; ++i) {
    const std::string text = static_cast<std::size_t>(i) < lines.size() ? lines[i] : std::string();
    // The id is what search results jump to.
    s += "<div class=\"l\" id=\"l" + std::to_string(i) + "\">" +
         DrawnTextHtml(text, false, columns) + "</div>\n";
    // Kept in the issue's own character set for now, so that a column equals a byte position when
    // links are put in.
    index_text[i] = DrawnBytes(text.substr(0, 255));
  }
  for (int i = line_count; i < sheet_rows; ++i) s += "<div class=\"l\"></div>\n";
  // The items in number order, each over the text and the items before it.
  for (std::size_t j = 0; j < article.Items.size(); ++j) {
    const ArticleItem& item = article.Items[j];
    const std::string what = (info ? "the information article" : "article " + std::to_string(n)) +
                             ", item " + std::to_string(j + 1);
    // The rows the reader shows of an item: the bands whose top lies from its Area's top to its
    // bottom, both included; a band's top is a line's.
    const int first_band = std::max(0, (item.Area.ay + kRowHeight - 1) / kRowHeight * kRowHeight);
    // Rounds down while the first band rounds up: an Area from 20 to 50 gives bands 32 and 48.
    const int last_band = item.Area.by / kRowHeight * kRowHeight;
    // Division rounds towards zero, so a bottom of -5 yields band 0 and would pass the first test;
    // the second catches it.
    if (last_band < first_band || item.Area.by < 0) continue;
    std::string href;
    if (item.IsLink()) {
      if (ArticleExists(item.Target)) {
        href = ArticlePage(item.Target);
        // Adds a way back only if the target has none yet.
        parent_.try_emplace(href, page);
      } else {
        notes.push_back("item " + std::to_string(j + 1) + " links to article " +
                        std::to_string(item.Target) +
                        ", which does not exist; it is shown without its link");
      }
    }
    if (item.Kind == ItemLink) {
      const std::string text = DrawnTextHtml(item.LinkText, true, columns);
      // A link that spans several bands repeats its text in each. Only the first copy can be
      // reached by Tab and carries data-y; the others react to the pointer but are kept from
      // keyboard and screen reader.
      for (int band = first_band; band <= last_band; band += kRowHeight) {
        const std::string style = "left:" + Px(item.Area.ax) + ";top:" + Px(band);
        if (href.empty()) {
          // The position is given inline because the style sheet makes spans static, and left and
          // top would have no effect.
          s += "<span class=\"link\" style=\"position:absolute;" + style + "\">" + text +
               "</span>\n";
        } else if (band == first_band) {
          s += "<a class=\"link\" href=\"" + href + "\" data-y=\"" + std::to_string(item.Area.ay) +
               "\" style=\"" + style + "\">" + text + "</a>\n";
        } else {
          s += "<a class=\"link\" href=\"" + href +
               "\" tabindex=\"-1\" aria-hidden=\"true\" style=\"" + style + "\">" + text + "</a>\n";
        }
      }
      const std::string link = DrawnBytes(item.LinkText);
      const int at_line = first_band / kRowHeight;
      if (at_line < line_count) {
        std::string& text = index_text[at_line];
        const std::size_t column = static_cast<std::size_t>(std::max<int>(item.Area.ax, 0)) / 8;
        if (text.size() < column + link.size()) text.resize(column + link.size(), ' ');
        text.replace(column, link.size(), link);
      } else {
        index_extra.emplace_back(at_line, link);
      }
    } else if (item.HasPicture()) {
      const auto& picture = article.Pictures[j];
      if (!picture || picture->Width == 0 || picture->Height == 0) {
        notes.push_back("item " + std::to_string(j + 1) + ": its picture cannot be read; left out");
        continue;
      }
      // Measured in stored bytes, not in pixels shown, so a large picture is left out even if its
      // Area would reveal only a small part.
      if (IndexedPicture::StoredBytes(picture->Width, picture->Height) > kItemPictureBufferBytes) {
        notes.push_back("item " + std::to_string(j + 1) +
                        ": its picture is larger than the reader draws; left out");
        continue;
      }
      const int area_w = item.Area.bx - item.Area.ax, area_h = item.Area.by - item.Area.ay;
      const int shown_w = std::min<int>(area_w, picture->Width);
      // The lower edge is the Area's or the picture's, whichever comes first.
      const int bottom = item.Area.ay + std::min<int>(area_h, picture->Height);
      if (shown_w <= 0 || bottom <= first_band) continue;
      const std::string file = "pictures/" + name + "-" + std::to_string(j + 1) + ".png";
      // The other view may have written this picture already; it would be the same one.
      if (!fs::exists(dir_ / file)) {
        WritePicturePng(dir_ / file, HiColourImage::FromIndex0Transparent(*picture));
      }
      // The box begins at the first band and clips the picture, which is moved up inside it. An
      // item at y 20 starts at band 32, so the picture gets top -12 and its first 12 rows stay
      // hidden.
      const std::string style = "left:" + Px(item.Area.ax) + ";top:" + Px(first_band) +
                                ";width:" + Px(shown_w) + ";height:" + Px(bottom - first_band);
      const std::string img = "<img src=\"" + file + "\" alt=\"\" width=\"" +
                              std::to_string(picture->Width) + "\" height=\"" +
                              std::to_string(picture->Height) +
                              "\" style=\"top:" + Px(item.Area.ay - first_band) + "\">";
      // A picture link whose target does not exist falls through to the plain picture.
      if (item.Kind == ItemPictureLink && !href.empty()) {
        const auto t = title_.find(href);
        s += "<a class=\"pic\" href=\"" + href + "\" data-y=\"" + std::to_string(item.Area.ay) +
             "\" aria-label=\"" + HtmlEscape(t != title_.end() ? t->second : "Статья") +
             "\" style=\"" + style + "\">" + img + "</a>\n";
      } else {
        s += "<div class=\"pic\" style=\"" + style + "\">" + img + "</div>\n";
      }
    }
  }
  s += "</div>\n</main>\n</div>\n";
  for (const auto& note : notes) {
    repairs_.Add(info ? "the information article (article " + std::to_string(n) + ")"
                      : "article " + std::to_string(n),
                 note);
  }
  const std::string title = Trimmed(DrawnText(article.Header.Title));
  std::string index_lines;
  // Conversion to UTF-8 comes only now, after links were placed by byte position. Blank lines are
  // skipped but line numbers are kept, so the results still point to the right line.
  const auto index_line = [&](int at, const std::string& cp866) {
    const std::string t = Trimmed(IssueTextToUtf8(cp866));
    if (t.empty()) return;
    if (!index_lines.empty()) index_lines += ",";
    index_lines += "[" + std::to_string(at) + "," + JsonString(t) + "]";
  };
  for (int i = 0; i < line_count; ++i) index_line(i, index_text[i]);
  for (const auto& [at, text] : index_extra) index_line(at, text);
  // The panel is not indexed, or its lines would be found twice. The short keys p, t and l are
  // those the search script reads.
  if (!info) {
    if (!search_index_.empty()) search_index_ += ",\n";
    search_index_ += "{\"p\":" + JsonString(page) +
                     ",\"t\":" + JsonString(title.empty() ? "Статья " + std::to_string(n) : title) +
                     ",\"l\":[" + index_lines + "]}";
  }
  const auto p = parent_.find(page);
  const std::string back = info ? "index.html" : p != parent_.end() ? p->second : "index.html";
  WriteText(dir_ / page, Document(info            ? "Информация"
                                  : title.empty() ? "Статья"
                                                  : title,
                                  info ? "article info" : "article", back, s));
}

// Draws the entries as boxes whose bars grow one after another, driven by CSS delays alone. An
// unreadable list gives an empty chart that still has its frame and way back.
void Edition::WriteChart(unsigned n) {
  std::vector<std::string> notes;
  const std::optional<ListResource> list = List(n, notes);
  ListResource chart = list ? *list : ListResource{};
  // Starts at 0, so it stays 0 when no value is positive; the length below tests this before
  // dividing.
  std::int16_t max_value = 0;
  for (const ChartEntry& e : chart.Entries) max_value = std::max(max_value, e.Value);
  std::string s = "<div class=\"screen chart\" style=\"background-image:url(assets/chart.png)\">\n";
  s += TitleBar(chart.Title);
  for (std::size_t i = 0; i < chart.Entries.size(); ++i) {
    const ChartEntry& e = chart.Entries[i];
    // Entry 0 starts at once and entry 3 after 1.8 s, just when entry 2 has finished.
    const double delay = kBarSeconds * static_cast<double>(i);
    char delay_text[32];
    std::snprintf(delay_text, sizeof delay_text, "%.1fs", delay);
    std::string number = std::to_string(e.Value);
    // Right-aligns short numbers in four places, so 57 becomes two spaces and 57; longer ones are
    // left as they are.
    if (number.size() < 4) number = std::string(4 - number.size(), ' ') + number;
    // The largest value fills 360 pixels and the rest are in proportion: 30 of 120 gives 90. Zero
    // and negative values have no bar.
    const int length =
        max_value > 0 && e.Value > 0 ? std::int32_t{e.Value} * kBarLength / max_value : 0;
    s += "<div class=\"box\" style=\"left:" + Px(kBoxX) +
         ";top:" + Px(kBoxY + kBoxStep * static_cast<int>(i)) + ";animation-delay:" + delay_text +
         "\"><div class=\"t\">" + DrawnTextHtml(e.Label, false, 55) + "</div><div class=\"t n\">" +
         DrawnTextHtml("@X07" + number + " " + e.Unit, false, 10) +
         "</div><b style=\"width:" + Px(length) + ";animation-delay:" + delay_text +
         "\"></b></div>\n";
  }
  char blink_delay[32];
  // The lines begin to blink when the last bar is done: 2.4 s for four entries.
  std::snprintf(blink_delay, sizeof blink_delay, "%.1fs",
                kBarSeconds * static_cast<double>(chart.Entries.size()));
  for (int x : {78, 544}) {
    s += "<div class=\"blink\" style=\"left:" + Px(x) + ";animation-delay:" + blink_delay +
         "\"></div>\n";
  }
  s += "</div>\n";
  for (const auto& note : notes) repairs_.Add("list " + std::to_string(n), note);
  const std::string page = ChartPage(n);
  const auto t = title_.find(page);
  const std::string title = Trimmed(DrawnText(chart.Title));
  const auto p = parent_.find(page);
  WriteText(dir_ / page, Document(!title.empty()      ? title
                                  : t != title_.end() ? t->second
                                                      : "Диаграмма",
                                  "chart", p != parent_.end() ? p->second : "index.html", s));
}

// A page that leads at once to the page of the same part under its first number.
void Edition::WriteSameAs(const std::string& page, const std::string& target) {
  // Keeps links to a repeated number working without writing the content again. The visible link
  // serves where the automatic forwarding does not happen. A target without a title is called by
  // its file name.
  const auto t = title_.find(target);
  const std::string title = t != title_.end() ? t->second : target;
  WriteText(dir_ / page,
            "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"refresh\" content=\"0; url=" +
                target + "\">\n<title>" + HtmlEscape(title) +
                "</title>\n</head>\n<body data-back=\"" + target + "\">\n<p><a href=\"" + target +
                "\">" + HtmlEscape(title) + "</a></p>\n</body>\n</html>\n");
}

// Has to follow the articles, which add to the index as they are written. The index is a script
// that sets a global variable, and it is loaded before search.js, because that one may search at
// once for a query in the address.
void Edition::WriteSearch() {
  WriteText(dir_ / "assets" / "search-index.js",
            "window.ZemrakIndex = [\n" + search_index_ + "\n];\n");
  const std::string s =
      "<main class=\"search\">\n<h1>Поиск по выпуску</h1>\n<form id=\"search\" role=\"search\">"
      "<input type=\"search\" name=\"q\" autofocus aria-label=\"Слова\" placeholder=\"Слово\"> "
      "<button type=\"submit\">Найти</button></form>\n<p id=\"summary\"></p>\n<ol "
      "id=\"found\"></ol>\n</main>\n";
  WriteText(dir_ / "search.html", Document("Поиск", "search", "index.html", s, "",
                                           "<script src=\"assets/search-index.js\"></script>\n"
                                           "<script src=\"assets/search.js\"></script>\n"));
}

// Runs the stages in the order they depend on each other: assets, walk, titles and repeated
// offsets, then pages. Titles have to be known for all pages before the first is written, since
// each page names the one it leads back to.
void Edition::Write(const std::optional<std::vector<std::uint8_t>>& music) {
  WriteAssets(music);
  MapPages();
  // Articles first: their titles name the ways back, their links the pages they are reached from.
  for (unsigned n = 1; n <= h_.ArticleCount; ++n) {
    // Repeats are recorded but not read again; only the first number's page gets a title and
    // parents here.
    if (FirstOf(first_article_, issue_.ArticleOffset(static_cast<std::uint16_t>(n)), n) != n)
      continue;
    // Notes of this reading are dropped; WriteArticle reads the part again and reports them once.
    std::vector<std::string> ignored;
    if (const auto a = Article(n, ignored)) {
      const std::string t = Trimmed(DrawnText(a->Header.Title));
      // Plain assignment on purpose: the article's own title replaces the one a contents list gave
      // it.
      if (!t.empty()) title_[ArticlePage(n)] = t;
      for (const ArticleItem& item : a->Items) {
        if (item.IsLink() && ArticleExists(item.Target))
          parent_.try_emplace(ArticlePage(item.Target), ArticlePage(n));
      }
    }
  }
  for (unsigned n = 1; n <= h_.ListCount; ++n) {
    if (FirstOf(first_list_, issue_.ListOffset(static_cast<std::uint16_t>(n)), n) != n) continue;
    std::vector<std::string> ignored;
    if (const auto l = List(n, ignored)) {
      const std::string t = Trimmed(DrawnText(l->Title));
      if (!t.empty()) title_[ChartPage(n)] = t;
    }
  }
  for (unsigned n = 1; n <= h_.SectionCount; ++n) {
    // Called only to record the offset. No titles are read here, since sections get theirs from
    // the lists that name them.
    FirstOf(first_section_, issue_.SectionOffset(static_cast<std::uint16_t>(n)), n);
  }
  WriteCover();
  // The panel comes before the ordinary articles, so links in it can still become the way back of
  // articles nothing else has reached.
  if (ArticleExists(h_.InfoArticleNumber())) {
    WriteArticle(h_.InfoArticleNumber(), true);
  } else {
    repairs_.Add("the information article", "article " + std::to_string(h_.InfoArticleNumber()) +
                                                " does not exist; its page is empty");
    WriteText(
        dir_ / "info.html",
        Document("Информация", "article info", "index.html",
                 "<div class=\"screen\" style=\"background-image:url(assets/info.png)\"></div>\n"));
  }
  for (unsigned n = 1; n <= h_.ArticleCount; ++n) {
    // The lookup finds an entry for each number, because the first pass recorded the offset of
    // each one. If 3 and 7 share an offset, 3 is written in full and 7 becomes a page leading to
    // it.
    const unsigned first = first_article_.at(issue_.ArticleOffset(static_cast<std::uint16_t>(n)));
    if (first == n)
      WriteArticle(n, false);
    else
      WriteSameAs(ArticlePage(n), ArticlePage(first));
  }
  for (unsigned n = 1; n <= h_.SectionCount; ++n) {
    const unsigned first = first_section_.at(issue_.SectionOffset(static_cast<std::uint16_t>(n)));
    if (first == n)
      WriteSection(n);
    else
      WriteSameAs(SectionPage(n), SectionPage(first));
  }
  for (unsigned n = 1; n <= h_.ListCount; ++n) {
    const unsigned first = first_list_.at(issue_.ListOffset(static_cast<std::uint16_t>(n)));
    if (first == n)
      WriteChart(n);
    else
      WriteSameAs(ChartPage(n), ChartPage(first));
  }
  WriteSearch();
}

}  // namespace

// Builds the edition of one data file in the given folder. A file too short for its header and
// tables throws before anything is written; damage further in ends up in repairs. The opened file
// stays alive until Write returns, as Edition only refers to it.
void WriteWebEdition(std::span<const std::uint8_t> file,
                     const std::optional<std::vector<std::uint8_t>>& music, const fs::path& folder,
                     RepairList& repairs) {
  const auto opened = IssueFile::Open(file);
  if (!opened) throw std::runtime_error("not a data file: too short for its header and tables");
  Edition(*opened, folder, repairs).Write(music);
}

}  // namespace zemrak
