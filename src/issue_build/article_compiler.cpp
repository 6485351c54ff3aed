/*
 * Compiles one article source into a StoredArticle. Compile reads the header up to the '---' line,
 * handing item lines to HeaderItem, then gives each line after it to CompileLine and joins the
 * stored bytes into the text. Items from the header and from the text both end in AddItem, which
 * grows Items and Pictures in step, so an index means the same item in both. A mistake ends the
 * work with a SourceError, while a line too wide for the page only adds a warning.
 */
#include "issue_build/article_compiler.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include "format/colour_code.h"
#include "issue_build/article_markup.h"
#include "issue_build/issue_text.h"
#include "issue_build/picture_files.h"
#include "issue_build/source_text.h"
#include "runtime/utf8.h"

namespace zemrak {

namespace fs = std::filesystem;

namespace {

class ArticleCompiler {
 public:
  ArticleCompiler(const fs::path& root, const IssueNames& names, bool info,
                  std::vector<SourceWarning>& warnings, std::string file)
      : root_(root), names_(names), info_(info), warnings_(warnings), file_(std::move(file)) {}

  StoredArticle Compile();

 private:
  int Columns() const { return info_ ? kInfoArticleColumns : kArticleColumns; }
  // A mistake at `line` when the article holds as many items as it can.
  void CheckItemRoom(int line) const;
  // An item and its picture added to the article, within the limit of items it holds.
  void AddItem(ArticleItem item, std::optional<IndexedPictureRecord> picture, int line);
  // An article's picture from its PNG file, within the limit of pixels an article picture holds.
  IndexedPictureRecord ReadPicture(const std::string& path, int line) const;
  // An item given in the header with its page position: "item: link X1 Y1 X2 Y2 NAME text",
  // "item: picture X Y PATH", "item: picture-link X Y PATH NAME".
  void HeaderItem(const std::string& item_text, int line);
  // One line of the page, `page_line` from 0, as the data file holds it, into `stored`.
  void CompileLine(const std::string& line, int page_line, int source_line, std::string& stored);

  const fs::path& root_;
  const IssueNames& names_;
  const bool info_;
  std::vector<SourceWarning>& warnings_;
  const std::string file_;
  StoredArticle article_;
};

void ArticleCompiler::CheckItemRoom(int line) const {
  // Tested before an item is added, so the item that fills the last place passes and the next one
  // throws.
  if (article_.Items.size() >= kMaxArticleItems) {
    throw SourceError(file_, line,
                      "more than " + std::to_string(kMaxArticleItems) +
                          " pictures and links in one article");
  }
}

void ArticleCompiler::AddItem(ArticleItem item, std::optional<IndexedPictureRecord> picture,
                              int line) {
  CheckItemRoom(line);
  article_.Items.push_back(std::move(item));
  article_.Pictures.push_back(std::move(picture));
}

IndexedPictureRecord ArticleCompiler::ReadPicture(const std::string& path, int line) const {
  if (!fs::is_regular_file(root_ / path)) {
    throw SourceError(file_, line, "no picture file '" + path + "'");
  }
  IndexedPictureRecord picture = ReadPicturePng(root_ / path, PictureRole::TransparentIndex0, path);
  if (std::size_t{picture.Width} * picture.Height > kMaxArticlePicturePixels) {
    throw SourceError(file_, line,
                      "picture " + path + " is " + PictureSize(picture) +
                          " pixels; an article picture holds at most " +
                          std::to_string(kMaxArticlePicturePixels));
  }
  return picture;
}

// Walks the line with two counters: i is a byte position in the UTF-8 source, columns a place on
// the page. They part ways, since a two-byte letter fills one column and a colour code none. The
// order of the tests matters: the line feed and carriage return markups and the escapes are tried
// first, so a character escaped with a backslash does not reach the tests for links and colour
// codes.
void ArticleCompiler::CompileLine(const std::string& line, int page_line, int source_line,
                                  std::string& stored) {
  const int max_columns = Columns();
  const int view_width = 8 * max_columns;
  const std::int16_t top = static_cast<std::int16_t>(16 * page_line);
  int columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (std::string_view(line).substr(i).starts_with(kLineFeedMarkup)) {
      stored.push_back('\n');
      ++columns;
      i += kLineFeedMarkup.size();
      continue;
    }
    if (std::string_view(line).substr(i).starts_with(kCarriageReturnMarkup)) {
      // Compile takes a stored carriage return at the end as this line's ending and adds no other,
      // so one in mid-line is refused.
      if (i + kCarriageReturnMarkup.size() != line.size()) {
        throw SourceError(file_, source_line,
                          "column " + std::to_string(columns + 1) +
                              ": \\x0D ends a line; it stands only at the line's end");
      }
      stored.push_back('\r');
      i += kCarriageReturnMarkup.size();
      continue;
    }
    // A backslash before a character outside kLineEscapes falls through and is stored as an
    // ordinary character.
    if (c == '\\' && i + 1 < line.size() && kLineEscapes.find(line[i + 1]) != std::string::npos) {
      // Dropping the backslash would leave an at-sign followed by X and two digits, which in the
      // stored text is a colour code again, so the escape cannot express it.
      if (ColourCodeAt(line, i + 1)) {
        throw SourceError(file_, source_line,
                          "column " + std::to_string(columns + 1) +
                              ": \\@ before X and two colour digits is still a colour code");
      }
      stored.push_back(line[i + 1]);
      ++columns;
      i += 2;
      continue;
    }
    const bool picture = c == '!' && i + 1 < line.size() && line[i + 1] == '[';
    if (c == '[' || picture) {
      const std::size_t open = picture ? i + 1 : i;
      const std::size_t close = FindMarkupClosing(line, open + 1, ']');
      // An end of npos means that this is no markup, and the bracket is then stored as plain text.
      // So '[text]' stays text for want of a target, '![a.png]' is a picture, and either one
      // followed by an unclosed '(' stays text.
      std::size_t end = close == std::string::npos ? close : close + 1;
      std::string target;
      if (end != std::string::npos && end < line.size() && line[end] == '(') {
        const std::size_t paren = FindMarkupClosing(line, end + 1, ')');
        if (paren != std::string::npos) {
          target = Trim(line.substr(end + 1, paren - end - 1));
          end = paren + 1;
        } else {
          end = std::string::npos;
        }
      } else if (!picture) {
        end = std::string::npos;  // a text link needs its target
      }
      if (end != std::string::npos) {
        const std::string inside =
            UnescapeMarkupText(std::string_view(line).substr(open + 1, close - open - 1));
        ArticleItem item;
        // A picture followed by '()' counts as a picture without a target, while '[text]()' is an
        // error.
        if (!target.empty() || !picture) {
          if (target.empty())
            throw SourceError(file_, source_line, "link without a target article");
          item.Target = names_.Lookup(ResourceKind::Article, target, file_, source_line);
        }
        if (picture) {
          const std::string path = Trim(inside);
          IndexedPictureRecord record = ReadPicture(path, source_line);
          if (8 * columns + record.Width > view_width) {
            throw SourceError(file_, source_line,
                              "picture " + path + " at column " + std::to_string(columns + 1) +
                                  " reaches beyond the page's right edge");
          }
          item.Kind = target.empty() ? ItemPicture : ItemPictureLink;
          item.Area = Rect{static_cast<std::int16_t>(8 * columns), top,
                           static_cast<std::int16_t>(8 * columns + record.Width),
                           static_cast<std::int16_t>(top + record.Height)};
          // The picture adds neither bytes nor columns to the line, so text after it starts at the
          // same column unless the source puts spaces there.
          AddItem(std::move(item), std::move(record), source_line);
        } else {
          const std::string text =
              SourceText(inside, ArticleItem::kLinkTextMax, "link text", file_, source_line);
          if (text.empty()) throw SourceError(file_, source_line, "link without text");
          item.Kind = ItemLink;
          item.LinkText = text;
          // Unlike a picture's area, which ends one past its last pixel, this one ends on it: five
          // characters with columns at 3 cover x 24 to 63.
          item.Area =
              Rect{static_cast<std::int16_t>(8 * columns), top,
                   static_cast<std::int16_t>(8 * (columns + static_cast<int>(text.size())) - 1),
                   static_cast<std::int16_t>(top + 15)};
          AddItem(std::move(item), std::nullopt, source_line);
          // The link's text is drawn over spaces, which the export replaces with it.
          stored.append(text.size(), ' ');
          columns += static_cast<int>(text.size());
        }
        i = end;
        continue;
      }
    }
    if (ColourCodeMarkAt(line, i)) {
      if (!ColourCodeAt(line, i)) {
        throw SourceError(file_, source_line,
                          "colour code at column " + std::to_string(columns + 1) +
                              " needs two hexadecimal digits 0-9, A-F after @X (\\@ for an "
                              "at-sign that starts none)");
      }
      // Copied unchanged; it takes bytes but no column, which is why width and byte length are
      // checked apart below.
      stored.append(line, i, kColourCodeBytes);
      i += kColourCodeBytes;
      continue;
    }
    // One character; a malformed sequence as its first byte, which the conversion rejects.
    std::size_t next = i;
    const std::size_t length = DecodeUtf8(line, next) ? next - i : 1;
    std::string error;
    // Converted one character at a time, so that an error can name its column.
    const auto code = IssueTextFromUtf8(std::string_view(line).substr(i, length), &error);
    if (!code) {
      throw SourceError(file_, source_line, "column " + std::to_string(columns + 1) + ": " + error);
    }
    stored += *code;
    ++columns;
    i += length;
  }
  if (columns > max_columns) {
    warnings_.push_back({file_, source_line,
                         "line is " + std::to_string(columns) + " columns wide; the " +
                             (info_ ? "information panel" : "page") + " shows " +
                             std::to_string(max_columns)});
  }
  // A carriage return that ends the line is not counted. Colour codes are, so a line that fits the
  // page can still be too long here.
  if (stored.size() - (!stored.empty() && stored.back() == '\r' ? 1 : 0) > kMaxStoredLineBytes) {
    throw SourceError(file_, source_line,
                      "line holds " + std::to_string(stored.size()) +
                          " characters with its colour codes; at most " +
                          std::to_string(kMaxStoredLineBytes));
  }
}

StoredArticle ArticleCompiler::Compile() {
  const auto lines = ReadSourceLines(root_ / file_, file_);
  std::size_t i = 0;
  bool have_title = false;
  // A given count overrides the number of lines found; the optional keeps a given 0 apart from no
  // 'lines:' at all.
  std::optional<long long> line_count;
  bool last_line_end = true;
  // Only the first '---' ends the header; after it, '#' lines, blank lines and another '---' are
  // page text.
  for (; i < lines.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    const std::string line = Trim(lines[i]);
    if (line == "---") break;
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("title:")) {
      article_.Header.Title = SourceText(Unquote(Trim(line.substr(6))), ArticleHeader::kTitleMax,
                                         "article title", file_, n);
      have_title = true;
    } else if (line.starts_with("item:")) {
      HeaderItem(Trim(line.substr(5)), n);
    } else if (line.starts_with("lines:")) {
      line_count = ParseWholeNumber(Trim(line.substr(6)), 0, 0xFFFF);
      if (!line_count) throw SourceError(file_, n, "'lines:' needs a number from 0 to 65535");
    } else if (line == "last-line-end: no") {
      last_line_end = false;
    } else if (line.starts_with("reserved:")) {
      // The header's four bytes that the reader never reads, kept as they are.
      const auto bytes = HexBytes(Trim(line.substr(9)), ArticleHeader::Layout::Reserved.Bytes);
      // Too few bytes are refused as well as too many, so the copy below fills the whole field.
      if (!bytes || bytes->size() != ArticleHeader::Layout::Reserved.Bytes) {
        throw SourceError(file_, n, "'reserved:' needs four bytes in hexadecimal digits");
      }
      std::copy(bytes->begin(), bytes->end(), article_.Header.Reserved.begin());
    } else {
      throw SourceError(file_, n, "expected 'title: ...' or the '---' line that starts the text");
    }
  }
  if (i == lines.size()) {
    throw SourceError(file_, static_cast<int>(lines.size()), "no '---' line before the text");
  }
  if (!have_title) {
    throw SourceError(file_, static_cast<int>(i + 1), "the article has no 'title:' line");
  }
  const std::size_t first_text = i + 1;
  std::string text;
  for (std::size_t k = first_text; k < lines.size(); ++k) {
    const int page_line = static_cast<int>(k - first_text);
    std::string stored;
    CompileLine(lines[k], page_line, static_cast<int>(k + 1), stored);
    text += stored;
    // A line that ends in \x0D has its line end: a CR alone.
    const bool bare_cr = !stored.empty() && stored.back() == '\r';
    // Lines 'a' and 'b' give a CR LF b CR LF, and with 'last-line-end: no' they give a CR LF b.
    if (!bare_cr && (last_line_end || k + 1 < lines.size())) text += "\r\n";
  }
  if (text.size() > 0xFFFF) throw SourceError(file_, 0, "text longer than 65535 bytes");
  article_.Text.assign(text.begin(), text.end());
  article_.Header.LineCount = static_cast<std::uint16_t>(
      line_count ? *line_count : static_cast<long long>(lines.size() - first_text));
  // Moves the member out and leaves it hollow, so Compile is to be called once on an object.
  return std::move(article_);
}

// The lambdas below read from the one stream, each taking what comes next, so the order in which a
// branch calls them is the order of the fields in the line.
void ArticleCompiler::HeaderItem(const std::string& item_text, int line) {
  std::istringstream in(item_text);
  std::string kind;
  in >> kind;
  const auto number = [&](long long low, long long high, const std::string& message) {
    std::string word;
    in >> word;
    const auto value = ParseWholeNumber(word, low, high);
    if (!value) throw SourceError(file_, line, message);
    return *value;
  };
  const auto coordinate = [&]() {
    return static_cast<std::int16_t>(
        number(-32768, 32767, "item coordinates must be numbers from -32768 to 32767"));
  };
  const auto word = [&](const char* what) {
    std::string value;
    if (!(in >> value)) throw SourceError(file_, line, std::string("item without its ") + what);
    return value;
  };
  const auto text_to_end = [&](const char* what) {
    std::string rest;
    // Takes all that is left of the line, so it has to be the last field read.
    std::getline(in, rest);
    return SourceText(Unquote(Trim(rest)), ArticleItem::kLinkTextMax, what, file_, line);
  };
  // The fields the reader never reads of an item of this kind, as NAME=VALUE words before the
  // coordinates: offset=N (the picture offset of an item without a picture), target=N (the
  // target of a picture that opens nothing).
  std::optional<std::int32_t> offset;
  std::optional<std::uint16_t> target;
  // Reads NAME=VALUE words until one without '=', and puts that one back. In 'link offset=12 8 16
  // 87 31 NAME text' it takes offset=12, reads 8, then returns to the place before it, so that the
  // first coordinate gets the 8.
  const auto options = [&](const std::set<std::string>& allowed) {
    for (;;) {
      const auto at = in.tellg();
      std::string option;
      if (!(in >> option) || option.find('=') == std::string::npos) {
        // A failed read at the end of the string sets failbit, on which seekg would do nothing.
        in.clear();
        in.seekg(at);
        return;
      }
      const std::string name = option.substr(0, option.find('='));
      const std::string value = option.substr(option.find('=') + 1);
      if (!allowed.contains(name)) {
        throw SourceError(file_, line, "'" + name + "=' is not an option of a " + kind + " item");
      }
      const auto option_number = [&](long long low, long long high) {
        const auto n = ParseWholeNumber(value, low, high);
        if (!n) {
          throw SourceError(file_, line,
                            "'" + option + "': expected a number from " + std::to_string(low) +
                                " to " + std::to_string(high));
        }
        return *n;
      };
      if (name == "offset") {
        offset = static_cast<std::int32_t>(option_number(
            std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
      } else {
        target = static_cast<std::uint16_t>(option_number(0, 0xFFFF));
      }
    }
  };
  // Tested ahead of the parsing, so no picture is read for an item that has no room.
  CheckItemRoom(line);
  ArticleItem item;
  std::optional<IndexedPictureRecord> picture;
  if (kind == "link") {
    options({"offset"});
    item.Kind = ItemLink;
    // The braces matter: a braced list is evaluated from left to right, so the words become X1,
    // Y1, X2, Y2, whereas function arguments may be evaluated in another order.
    item.Area = Rect{coordinate(), coordinate(), coordinate(), coordinate()};
    item.Target = names_.Lookup(ResourceKind::Article, word("target"), file_, line);
    item.LinkText = text_to_end("link text");
  } else if (kind == "picture" || kind == "picture-link") {
    options(kind == "picture" ? std::set<std::string>{"target"} : std::set<std::string>{});
    item.Kind = kind == "picture" ? ItemPicture : ItemPictureLink;
    const std::int16_t x = coordinate(), y = coordinate();
    const std::string path = word("picture");
    picture = ReadPicture(path, line);
    if (x < 0 || y < 0 || x + picture->Width > 8 * Columns()) {
      throw SourceError(file_, line, "picture " + path + " reaches beyond the page's edges");
    }
    item.Area = Rect{x, y, static_cast<std::int16_t>(x + picture->Width),
                     static_cast<std::int16_t>(y + picture->Height)};
    if (kind == "picture-link") {
      item.Target = names_.Lookup(ResourceKind::Article, word("target"), file_, line);
    } else if (target) {
      // A plain number, stored without a look into the names.
      item.Target = *target;
    }
    // A text the reader never shows with a picture, kept as it is.
    item.LinkText = text_to_end("item text");
  } else if (kind == "kind") {
    // An item of a kind the reader neither draws nor opens, kept as it is.
    item.Kind = static_cast<std::uint8_t>(
        number(ItemPictureLink + 1, 255, "'item: kind' needs a kind from 3 to 255"));
    // Here the options stand after the kind's number, not directly after the kind word.
    options({"offset"});
    item.Area = Rect{coordinate(), coordinate(), coordinate(), coordinate()};
    item.Target = static_cast<std::uint16_t>(
        number(0, 0xFFFF, "'item: kind' needs a target from 0 to 65535"));
    item.LinkText = text_to_end("item text");
  } else {
    throw SourceError(file_, line,
                      "unknown item kind '" + kind + "' (link, picture, picture-link or kind N)");
  }
  // Without the option the item keeps its default offset. Pictures cannot bring one, as their
  // option sets leave it out.
  if (offset) item.PictureOffset = *offset;
  AddItem(std::move(item), std::move(picture), line);
}

}  // namespace

StoredArticle CompileArticle(const fs::path& root, const IssueNames& names, const std::string& name,
                             bool info, std::vector<SourceWarning>& warnings) {
  // The path relative to root serves both to open the file and to name it in messages. The
  // temporary compiler lives to the end of this statement, so its references to the arguments stay
  // valid.
  return ArticleCompiler(root, names, info, warnings, "articles/" + name + ".txt").Compile();
}

}  // namespace zemrak
