/*
 * Turns stored articles, sections and lists into source text. An article's items are written as
 * markup inside its lines when MarkedUpLines can place every one of them exactly; otherwise they
 * all go into header lines with their pixel positions, and the text follows without item markup.
 * Sections use names where the target has one and plain numbers where it has not. The functions
 * change nothing in their input and append to the caller's warnings what the text cannot carry
 * over or what points nowhere.
 */
#include "issue_build/source_writer.h"

#include <algorithm>
#include <map>
#include <optional>

#include "format/colour_code.h"
#include "issue_build/article_markup.h"
#include "issue_build/issue_names.h"
#include "issue_build/issue_text.h"

namespace zemrak {

std::string SourceTitle(const std::string& cp866) {
  const std::string utf8 = IssueTextToUtf8(cp866);
  // A title that already stands in quotes gets a second pair, because Unquote takes one pair off
  // when the source is read: "A" is written as ""A"" and comes back as "A".
  const bool quote =
      !utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' ' ||
                        (utf8.size() >= 2 && utf8.front() == '"' && utf8.back() == '"'));
  return quote ? "\"" + utf8 + "\"" : utf8;
}

std::string SourceHex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string TomlString(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      const char* digits = "0123456789ABCDEF";
      out += "\\u00";
      out += digits[(c >> 4) & 0xF];
      out += digits[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

namespace {

// One character of a stored line as source text: the characters that would start markup
// escaped, and LF, whose glyph the compiler refuses, as \x0A.
std::string LineCharacter(char c) {
  if (c == '\n') return std::string(kLineFeedMarkup);
  const std::string glyph = IssueTextToUtf8(std::string(1, c));
  return glyph == "[" || glyph == "\\" ? "\\" + glyph : glyph;
}

// A stored line as source text without markup: the characters that would start markup escaped.
std::string PlainLine(const std::string& line) {
  std::string text;
  for (std::size_t b = 0; b < line.size(); ++b) {
    if (ColourCodeMarkAt(line, b)) {
      if (!ColourCodeAt(line, b)) {
        text += "\\@";  // an at-sign that starts no colour code
        continue;
      }
      // A whole colour code is copied byte for byte, past the escaping and the conversion to
      // UTF-8. The index moves one byte less than its length because the loop adds the last one.
      text += line.substr(b, kColourCodeBytes);
      b += kColourCodeBytes - 1;
      continue;
    }
    text += LineCharacter(line[b]);
  }
  return text;
}

// The lines with their items as markup, when every item stands where the markup would put it:
// on a line and column, in reading order, links over spaces of their own length.
std::optional<std::vector<std::string>> MarkedUpLines(
    const StoredArticle& article, const std::vector<std::string>& lines, const PartNames& names,
    const std::function<std::string(std::size_t)>& picture_path) {
  struct Placed {
    std::size_t line, column, item;
  };
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < article.Items.size(); ++i) {
    const ArticleItem& item = article.Items[i];
    const Rect& a = item.Area;
    if (a.ay < 0 || a.ax < 0 || a.ay % 16 != 0 || a.ax % 8 != 0) return std::nullopt;
    const std::size_t line = static_cast<std::size_t>(a.ay / 16),
                      column = static_cast<std::size_t>(a.ax / 8);
    if (line >= lines.size()) return std::nullopt;
    if (item.Kind == ItemLink) {
      // A link's area includes its last pixel: five characters from x 24, y 32 must end at x 63, y
      // 47.
      if (item.LinkText.empty() || a.bx != a.ax + 8 * static_cast<int>(item.LinkText.size()) - 1 ||
          a.by != a.ay + 15 || item.PictureOffset != 0) {
        return std::nullopt;
      }
    } else if (item.HasPicture()) {
      const auto& picture = article.Pictures[i];
      // A picture's right and bottom edges lie just past its last pixel, unlike a link's: one 100
      // pixels wide at x 16 has 116 as its right edge.
      if (!picture || picture->Width != a.bx - a.ax || picture->Height != a.by - a.ay ||
          !item.LinkText.empty() || (item.Kind == ItemPicture && item.Target != 0)) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    // Pairs compare by line first and then by column. Items must strictly advance, so two on the
    // same cell are refused as well; the single forward pass below depends on this order.
    if (!placed.empty() &&
        std::pair(line, column) <= std::pair(placed.back().line, placed.back().column)) {
      return std::nullopt;
    }
    placed.push_back({line, column, i});
  }
  std::vector<std::string> out;
  std::size_t next = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    std::string text;
    // The column counts the characters shown, not bytes, so it falls behind the byte index after a
    // colour code. The other counter holds how many spaces under the current link are still to be
    // skipped.
    std::size_t column = 0, covered = 0;
    // Set while the last character written is a plain exclamation mark. Such a mark right before a
    // link would turn "[" into "![", the start of a picture, so "Hi!" before a link is written as
    // "Hi\!".
    bool bang_last = false;
    // Writes the item that starts at the current column, if there is one, and returns false when
    // it would lie under a link. It has to run before the character of that column is written.
    const auto emit = [&]() -> bool {
      while (next < placed.size() && placed[next].line == n && placed[next].column == column) {
        if (covered > 0) return false;  // an item under a link
        const ArticleItem& item = article.Items[placed[next].item];
        // A '!' before markup is plain text: escape it.
        if (bang_last && !text.empty()) text.insert(text.end() - 1, '\\');
        if (item.Kind == ItemLink) {
          // Appended piece by piece: GCC 12 warns falsely about chains of string additions.
          text += '[';
          text += EscapeMarkupText(IssueTextToUtf8(item.LinkText));
          text += "](";
          text += names.Article(item.Target);
          text += ')';
          covered = item.LinkText.size();
        } else {
          text += "![";
          text += picture_path(placed[next].item);
          text += ']';
          if (item.Kind == ItemPictureLink) {
            text += '(';
            text += names.Article(item.Target);
            text += ')';
          }
        }
        bang_last = false;
        ++next;
      }
      return true;
    };
    for (std::size_t b = 0; b < line.size(); ++b) {
      if (ColourCodeAt(line, b)) {
        // A colour code among the spaces under a link has no place in the markup, so the whole
        // article falls back to header lines.
        if (covered > 0) return std::nullopt;
        text += line.substr(b, kColourCodeBytes);
        bang_last = false;
        b += kColourCodeBytes - 1;
        continue;
      }
      if (!emit()) return std::nullopt;
      // The link's text has already been written in place of these spaces, so they are dropped one
      // by one.
      if (covered > 0) {
        if (line[b] != ' ') return std::nullopt;  // text under a link would be lost
        --covered;
      } else {
        text += ColourCodeMarkAt(line, b) ? "\\@" : LineCharacter(line[b]);
        bang_last = line[b] == '!';
      }
      ++column;
    }
    // One more call after the last character lets a picture stand right at the line's end. A link
    // there fails, as no spaces are left for it to cover.
    if (!emit() || covered > 0) return std::nullopt;
    if (next < placed.size() && placed[next].line == n)
      return std::nullopt;  // beyond the line's end
    out.push_back(text);
  }
  return out;
}

}  // namespace

// Writes the title, then header lines only for what differs from the usual, then items that could
// not become markup, a "---" line and the text. Each choice made here has to leave the text lines
// matched one to one with article.Lines().
std::string ArticleSource(const StoredArticle& article, const PartNames& names,
                          const std::function<std::string(std::size_t)>& picture_path,
                          std::vector<std::string>& warnings) {
  std::string out = "title: " + SourceTitle(article.Header.Title) + "\n";
  const auto& reserved = article.Header.Reserved;
  if (std::any_of(reserved.begin(), reserved.end(), [](std::uint8_t b) { return b != 0; })) {
    out += "reserved: " + SourceHex(reserved) + "\n";
  }
  std::vector<std::string> lines = article.Lines();
  // How each line ends: CR LF, a CR alone (written as \x0D at the line's end), or, for the last
  // line only, the end of the text.
  std::vector<bool> bare_cr;
  bool last_line_end = true;
  {
    // Records for each carriage return whether it stands alone. "A\r\nB\rC" gives false for A and
    // true for B.
    const auto& t = article.Text;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '\r') continue;
      const bool lf = i + 1 < t.size() && t[i + 1] == '\n';
      bare_cr.push_back(!lf);
      if (lf) ++i;
    }
    // Compared before the resize below: two recorded ends against three lines mean that the last
    // line has none. The resize then gives every line an entry, which the writing loop at the end
    // relies on.
    last_line_end = bare_cr.size() == lines.size();
    bare_cr.resize(lines.size(), false);
  }
  if (!last_line_end) out += "last-line-end: no\n";
  if (article.Header.LineCount != lines.size()) {
    out += "lines: " + std::to_string(article.Header.LineCount) + "\n";
  }
  // Links to unknown articles are reported here, before the form is chosen, so the warning appears
  // whether the items become markup or header lines.
  for (std::size_t i = 0; i < article.Items.size(); ++i) {
    const ArticleItem& item = article.Items[i];
    if (item.IsLink() && names.Article(item.Target).empty()) {
      warnings.push_back("item " + std::to_string(i + 1) + " links to article " +
                         std::to_string(item.Target) + ", which does not exist");
    }
  }
  // All or nothing: a single item that does not fit sends every item to the header.
  const auto marked = MarkedUpLines(article, lines, names, picture_path);
  if (!marked) {
    // The items with their positions in the header, the text as it is, with the fields the
    // reader never reads of each.
    for (std::size_t i = 0; i < article.Items.size(); ++i) {
      const ArticleItem& item = article.Items[i];
      const Rect& a = item.Area;
      const std::string target = names.Article(item.Target);
      const std::string offset =
          item.PictureOffset != 0 ? " offset=" + std::to_string(item.PictureOffset) : "";
      const std::string text = " \"" + IssueTextToUtf8(item.LinkText) + "\"";
      // A link to an article named news could read: item: link 24 32 63 47 news "Hello".
      if (item.Kind == ItemLink) {
        out += "item: link" + offset + " " + std::to_string(a.ax) + " " + std::to_string(a.ay) +
               " " + std::to_string(a.bx) + " " + std::to_string(a.by) + " " + target + text + "\n";
      } else if (item.HasPicture() && article.Pictures[i]) {
        const IndexedPictureRecord& picture = *article.Pictures[i];
        out += item.Kind == ItemPicture ? "item: picture" : "item: picture-link";
        // A plain picture leads nowhere, so a target stored with it is written as a bare number,
        // and only when it is not 0.
        if (item.Kind == ItemPicture && item.Target != 0) {
          out += " target=" + std::to_string(item.Target);
        }
        // The line holds just the top left corner and the picture's path, so an area of another
        // size is lost; the warning says so.
        if (a.bx != a.ax + picture.Width || a.by != a.ay + picture.Height) {
          warnings.push_back("item " + std::to_string(i + 1) +
                             ": its area differs from its picture");
        }
        out += ' ';
        out += std::to_string(a.ax);
        out += ' ';
        out += std::to_string(a.ay);
        out += ' ';
        out += picture_path(i);
        if (item.Kind == ItemPictureLink) out += " " + target;
        if (!item.LinkText.empty()) out += text;
        out += "\n";
      } else if (!item.HasPicture() && !item.IsLink()) {
        out += "item: kind " + std::to_string(item.Kind) + offset + " " + std::to_string(a.ax) +
               " " + std::to_string(a.ay) + " " + std::to_string(a.bx) + " " +
               std::to_string(a.by) + " " + std::to_string(item.Target) + text + "\n";
      } else {
        // An item whose kind calls for a picture ends up here when the article holds no picture
        // for it.
        warnings.push_back("item " + std::to_string(i + 1) + " (kind " + std::to_string(item.Kind) +
                           ") cannot be written and is left out");
      }
    }
  }
  out += "---\n";
  for (std::size_t n = 0; n < lines.size(); ++n) {
    out += marked ? (*marked)[n] : PlainLine(lines[n]);
    // A lone carriage return has to be spelled out, because ReadSourceLines would drop a real one
    // before the line feed as part of the line end.
    if (bare_cr[n]) out += kCarriageReturnMarkup;
    out += "\n";
  }
  return out;
}

std::string SectionSource(const SectionBlock& block, const PartNames& names,
                          std::vector<std::string>& warnings) {
  std::string out;
  const std::size_t length = block.HeaderText.empty() ? 0 : block.HeaderText[0];
  // True for a length byte, that many characters and zeros to the end, the form SectionHeaderTitle
  // builds. The length is compared first, since the scan for zeros starts right after the
  // characters and a larger length would put that start outside the field.
  const bool stored_string =
      length < SectionBlock::kHeaderTextBytes &&
      std::all_of(block.HeaderText.begin() + 1 + static_cast<std::ptrdiff_t>(length),
                  block.HeaderText.end(), [](std::uint8_t b) { return b == 0; });
  if (!stored_string) {
    // Bytes the section view keeps but never shows, as they are.
    std::size_t used = block.HeaderText.size();
    while (used > 0 && block.HeaderText[used - 1] == 0) --used;
    // Trailing zeros are left out, as SectionHeaderBytes adds them again.
    out += "header-bytes: " + SourceHex(std::span(block.HeaderText).first(used)) + "\n";
  } else if (length > 0) {
    out += "title: " +
           SourceTitle(
               std::string(block.HeaderText.begin() + 1,
                           block.HeaderText.begin() + 1 + static_cast<std::ptrdiff_t>(length))) +
           "\n";
  }
  for (std::size_t i = 0; i < block.Items.size(); ++i) {
    const SectionItem& item = block.Items[i];
    const std::string title = SourceTitle(item.Title);
    // A heading line has no room for a target, so a heading with one other than 0 is written in
    // the numeric form below.
    if (IsSectionHeading(item.Kind) && item.Target == 0) {
      out += "heading " + title + "\n";
      continue;
    }
    if (const auto opens = ResourceOpenedBy(item.Kind)) {
      const std::string target = *opens == ResourceKind::Article   ? names.Article(item.Target)
                                 : *opens == ResourceKind::Section ? names.Section(item.Target)
                                                                   : names.List(item.Target);
      // Without a name the entry goes on to the numeric form, which keeps its kind and target.
      if (!target.empty()) {
        out += std::string(ResourceWord(*opens)) + " " + target + " " + title + "\n";
        continue;
      }
      warnings.push_back("entry " + std::to_string(i + 1) + " opens " + ResourceWord(*opens) + " " +
                         std::to_string(item.Target) + ", which does not exist");
    }
    // Written with its numbers as they are.
    out += "kind " + std::to_string(item.Kind) + " " + std::to_string(item.Target) + " " + title +
           "\n";
  }
  return out;
}

// The title takes the first line; each entry follows as label, value and unit with tabs between
// them.
std::string ListSource(const ListResource& list, std::vector<std::string>& warnings) {
  std::string out = IssueTextToUtf8(list.Title) + "\n";
  for (const ChartEntry& entry : list.Entries) {
    // Values are written from 0 up, so -3 comes out as 0, with a warning for each such entry.
    if (entry.Value < 0) warnings.push_back("a negative value is written as 0");
    out += IssueTextToUtf8(entry.Label) + "\t" + std::to_string(std::max<int>(0, entry.Value)) +
           "\t" + IssueTextToUtf8(entry.Unit) + "\n";
  }
  return out;
}

}  // namespace zemrak
