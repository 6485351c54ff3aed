// Article export: F2 in an article view writes the open article to a new text file in the export
// folder (output_folders.h; the current one unless named), "zemr0000.txt" to "zemr9999.txt", else
// "zemrlast.txt": the banner, a heading that names the magazine, the title between two rules, then
// every line of the text with its colour codes removed and its link texts put in where they stand.
// CP866, every line ending in CR LF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "display/text.h"
#include "format/article_format.h"

namespace zemrak {

// "zemr", n with four digits, ".txt".
std::string ExportFileName(int n);
inline constexpr char kLastExportFileName[] = "zemrlast.txt";

// Writes the article as a view holds it to the first numbered name that no file has yet (created
// exclusively, so no file is ever replaced), or to "zemrlast.txt" when all are taken, which is
// replaced. Returns the name; the reader is told the file's full name in a notice and one line on
// standard output. A failed create or write ends the program with the run-time error, and the
// file begun is removed.
std::string ExportArticle(const ArticleHeader& header, std::span<const ArticleItem> items,
                          std::string_view text, const LineTable& line_table,
                          std::int16_t line_count);

// The line without its colour codes: at-sign and capital X and the two characters after them (as
// many as the line still has).
std::string StripColourCodes(std::string_view line);

// The first `column` characters of the line (padded with spaces when the line is shorter), then
// the link text, then the line's characters from position column + length of the text on
// (counted from 1: the last character the text covers stays after it); at most 255 characters.
std::string MergeLinkText(std::string_view line, std::string_view link_text, int column);

// The lines the file gets, without their line ends.
std::vector<std::string> ExportLines(const ArticleHeader& header,
                                     std::span<const ArticleItem> items, std::string_view text,
                                     const LineTable& line_table, std::int16_t line_count);

}  // namespace zemrak
