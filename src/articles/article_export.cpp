#include "articles/article_export.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "articles/article_page.h"
#include "format/colour_code.h"
#include "machine/machine.h"
#include "runtime/banner.h"
#include "runtime/cp866.h"
#include "runtime/dos_file.h"
#include "runtime/output_folders.h"
#include "runtime/program_exit.h"
#include "runtime/text_file.h"

namespace zemrak {
namespace {

constexpr int kExportNames = 10000;
constexpr std::size_t kRuleLength = 77;
constexpr char kRuleCharacter = static_cast<char>(0xC4);
constexpr std::size_t kMaxLine = 255;

// The export file as the run time's text file: every line followed by CR LF.
class ExportFile : public TextFile {
 public:
  explicit ExportFile(DosFile& file) : file_(file) {}
  void WriteLine(std::string_view cp866_line) override {
    std::string line(cp866_line);
    line += "\r\n";
    file_.Write(line);
  }

 private:
  DosFile& file_;
};

// Collects the lines instead, for ExportLines.
class LineCollector : public TextFile {
 public:
  void WriteLine(std::string_view cp866_line) override { lines.emplace_back(cp866_line); }
  std::vector<std::string> lines;
};

// The file's lines after the banner, in the calls the Part's text-file writes make: the heading
// and the first rule each follow an empty line, the second rule is followed by one.
void WriteExport(TextFile& file, const ArticleHeader& header, std::span<const ArticleItem> items,
                 std::string_view text, const LineTable& line_table, std::int16_t line_count) {
  WriteBanner(file);
  const std::string rule(kRuleLength, kRuleCharacter);
  file.WriteLine("");
  file.WriteLine(CenterText(Cp866("Статья из журнала \"Земрак\"")));
  file.WriteLine("");
  file.WriteLine(rule);
  file.WriteLine(CenterText(header.Title));
  file.WriteLine(rule);
  file.WriteLine("");
  for (int i = 0; i < line_count; ++i) {
    std::string line = StripColourCodes(GetTextLine(static_cast<std::size_t>(i), line_table, text));
    const auto band_top = static_cast<std::uint16_t>(16 * i);
    for (const ArticleItem& item : items) {
      if (item.Kind == ItemLink && RowInItem(item.Area, band_top) != kNoItemRow) {
        line = MergeLinkText(line, item.LinkText, item.Area.ax / 8);
      }
    }
    file.WriteLine(line);
  }
}

}  // namespace

std::string ExportFileName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "zemr%04d.txt", n);
  return name;
}

std::string ExportArticle(const ArticleHeader& header, std::span<const ArticleItem> items,
                          std::string_view text, const LineTable& line_table,
                          std::int16_t line_count) {
  std::filesystem::path folder;
  std::string folder_error;
  if (!PrepareOutputFolder(OutputKind::Export, folder, folder_error)) {
    throw ProgramExit::RunTime(RunTimeError::PathNotFound, folder.string());
  }
  const auto in_folder = [&folder](const std::string& name) { return (folder / name).string(); };
  DosFile file;
  std::string name;
  for (int n = 0; n < kExportNames && name.empty(); ++n) {
    if (file.CreateNew(in_folder(ExportFileName(n)))) name = ExportFileName(n);
  }
  if (name.empty()) {
    name = kLastExportFileName;
    file.Create(in_folder(name));
  }
  try {
    ExportFile out(file);
    WriteExport(out, header, items, text, line_table, line_count);
    file.Close();
  } catch (const ProgramExit&) {
    // No half-written file stays behind to take the number.
    std::error_code ignored;
    std::filesystem::remove(in_folder(name), ignored);
    throw;
  }
  const std::string written = OutputFileFullName(folder, name);
  if (HasMachine()) TheMachine().ShowNotice("статья записана: " + written);
  WriteOutputNotice("zemrak: the article was written to " + written);
  return name;
}

std::vector<std::string> ExportLines(const ArticleHeader& header,
                                     std::span<const ArticleItem> items, std::string_view text,
                                     const LineTable& line_table, std::int16_t line_count) {
  LineCollector collector;
  WriteExport(collector, header, items, text, line_table, line_count);
  return collector.lines;
}

std::string StripColourCodes(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    if (ColourCodeMarkAt(line, i)) {
      i += kColourCodeBytes;  // "@X" and the two characters after it, digits or not
    } else {
      out.push_back(line[i++]);
    }
  }
  return out;
}

std::string MergeLinkText(std::string_view line, std::string_view link_text, int column) {
  const std::size_t c = static_cast<std::size_t>(std::clamp(column, 0, int{kMaxLine}));
  std::string out(line.substr(0, std::min(c, line.size())));
  out.resize(c, ' ');  // a line shorter than the link's column is padded with spaces
  out += link_text;
  // Position c + length of the text, counted from 1 (a position 0 counting as 1).
  const std::size_t position = c + link_text.size();
  const std::size_t from = position == 0 ? 0 : position - 1;
  if (from < line.size()) out += line.substr(from);
  if (out.size() > kMaxLine) out.resize(kMaxLine);
  return out;
}

}  // namespace zemrak
