// The texts as HTML: CP866 bytes as the UTF-8 characters the reader's glyphs show, and
// the inline colour codes as spans in the reader's colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zemrak {

// The text with &, <, > and " escaped.
std::string HtmlEscape(std::string_view utf8);

// The characters the text's bytes show, colour codes included, as UTF-8.
std::string ShownText(std::string_view cp866);
// The bytes whose glyphs the reader draws: colour codes removed.
std::string DrawnBytes(std::string_view cp866);
// The characters the reader draws: colour codes removed, as UTF-8.
std::string DrawnText(std::string_view cp866);

// The HTML of a text drawn as the reader draws it: one span a run of one colour pair, the runs
// after a colour code in that code's colours (a background of 0 leaving what lies below), the
// first run in the colours of the element around it. `underline` underlines every glyph in its
// foreground. Of a line the reader draws at most 255 bytes; of those, at most `columns` glyphs
// are kept, the ones beyond the row's right edge being never seen.
std::string DrawnTextHtml(std::string_view cp866, bool underline,
                          std::size_t columns = std::string_view::npos);

// The text centred in the 80-column title bar as the reader centres it.
std::string CenteredTitle(std::string_view cp866);

}  // namespace zemrak
