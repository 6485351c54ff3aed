/*
 * Turns the lines of a list's source into a record: the first line is the title, and each further
 * line that is not blank becomes one entry, in the same order. A value beginning with "=" goes to
 * ComputedValue, which resolves it against the issue's names and the sizes passed in; other values
 * are read as plain numbers. Both end in the same 16-bit field and keep to the same upper limit.
 * The first mistake throws SourceError with the file and line, so no partial list is returned.
 */
#include "issue_build/list_compiler.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "issue_build/source_error.h"
#include "issue_build/source_text.h"

namespace zemrak {

namespace {

// The largest number the entry's std::int16_t holds; the casts in CompileList rely on it.
constexpr long kMaxValue = 32767;

// Expects `expression` to start with "=", which is cut off unchecked. The divisor is taken off the
// end first, so that the remaining words can be told apart by their number: "=size file /1024"
// leaves "size" and "file".
long ComputedValue(const std::string& expression, const IssueNames& names,
                   const IssueSizes& sizes, const std::string& file, int line) {
  std::istringstream words(expression.substr(1));
  std::vector<std::string> w;
  for (std::string word; words >> word;) w.push_back(word);
  long divisor = 1;
  if (!w.empty() && w.back().starts_with("/")) {
    // Slash and number must form one word; in "/ 2" the last word is "2", which is not taken for a
    // divisor. Zero is refused here, before the divisions below.
    const auto digits = ParseWholeNumber(std::string_view(w.back()).substr(1), 1, 999999999);
    if (!digits) {
      throw SourceError(file, line, "'" + w.back() + "' must divide by a whole number above 0");
    }
    divisor = static_cast<long>(*digits);
    w.pop_back();
  }
  static const std::set<std::string> kTotals = {"file",     "articles", "lists",
                                                "sections", "pictures", "animations"};
  // The kind a word names, as "article" (in_folder: as "articles").
  const auto kind_named = [](const std::string& word, bool in_folder) {
    std::optional<ResourceKind> named;
    for (const ResourceKind kind : kResourceKinds) {
      if (word == (in_folder ? ResourceFolder(kind) : ResourceWord(kind))) named = kind;
    }
    return named;
  };
  std::string key;
  if (w.size() == 2 && w[0] == "size" && kTotals.contains(w[1])) {
    key = w[1];
  } else if (const auto counted = w.size() == 2 && w[0] == "count" ? kind_named(w[1], true)
                                                                   : std::nullopt) {
    // Adding half the divisor, with everything doubled to stay in whole numbers, rounds halves up:
    // 5 lists /2 is (10 + 2) / 4 = 3.
    return (static_cast<long>(names.Numbers(*counted).size()) * 2 + divisor) / (2 * divisor);
  } else if (const auto sized = w.size() == 3 && w[0] == "size" ? kind_named(w[1], false)
                                                                : std::nullopt;
             w.size() == 3 && w[0] == "size" &&
             ((sized && names.Contains(*sized, w[2])) ||
              (w[1] == "picture" && std::find(kPictureSizeNames.begin(), kPictureSizeNames.end(),
                                              w[2]) != kPictureSizeNames.end()) ||
              (w[1] == "animation" && (w[2] == "exit" || w[2] == "info")))) {
    // "=size article intro" looks up "article:intro".
    key = w[1] + ":" + w[2];
  } else {
    throw SourceError(file, line,
                      "unknown computed value '" + expression +
                          "' (=size file, =size article NAME, =count articles, ...)");
  }
  // The name was checked above, so a missing key means only that the size is not known yet. It
  // gives 0 with any divisor.
  const auto it = sizes.find(key);
  const long value = it == sizes.end() ? 0 : it->second;
  // 1536 /1024 is (3072 + 1024) / 2048 = 2, while 1535 gives 1.
  return (2 * value + divisor) / (2 * divisor);
}

}  // namespace

ListResource CompileList(const std::filesystem::path& root, const IssueNames& names,
                         const std::string& name, const IssueSizes& sizes) {
  const std::string file = "lists/" + name + ".tsv";
  const auto lines = ReadSourceLines(root / file, file);
  ListResource list;
  if (lines.empty()) throw SourceError(file, 1, "the first line must be the list's title");
  list.Title = SourceText(lines[0], ListResource::kTitleMax, "list title", file, 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Counted from 1 for the reports; blank lines are skipped but still counted.
    const int n = static_cast<int>(i + 1);
    if (Trim(lines[i]).empty()) continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Keeps empty fields, so a line ending in a tab after its value has three fields, the last one
    // empty.
    for (;;) {
      const auto tab = lines[i].find('\t', start);
      fields.push_back(
          lines[i].substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() < 2 || fields.size() > 3) {
      throw SourceError(file, n, "expected label, value and unit separated by tabs");
    }
    ChartEntry entry;
    entry.Label = SourceText(fields[0], ChartEntry::kLabelMax, "label", file, n);
    const std::string value = Trim(fields[1]);
    if (value.starts_with("=")) {
      const long computed = ComputedValue(value, names, sizes, file, n);
      // A file of 60000 bytes is refused as "=size file", but fits as "=size file /1024", which
      // gives 59.
      if (computed > kMaxValue) {
        throw SourceError(file, n,
                          "'" + value + "' is " + std::to_string(computed) + ", above " +
                              std::to_string(kMaxValue) + "; divide it (" + value + " /1024)");
      }
      entry.Value = static_cast<std::int16_t>(computed);
    } else if (const auto number = ParseWholeNumber(value, 0, kMaxValue)) {
      entry.Value = static_cast<std::int16_t>(*number);
    } else {
      throw SourceError(file, n,
                        "value '" + value + "' must be a whole number from 0 to " +
                            std::to_string(kMaxValue));
    }
    if (fields.size() == 3)
      entry.Unit = SourceText(fields[2], ChartEntry::kUnitMax, "unit", file, n);
    // Tested before adding, so a list of exactly kMaxEntries passes and the next entry is reported
    // at its own line.
    if (list.Entries.size() >= ListResource::kMaxEntries) {
      throw SourceError(file, n,
                        "more than " + std::to_string(ListResource::kMaxEntries) +
                            " entries in one list");
    }
    list.Entries.push_back(std::move(entry));
  }
  return list;
}

}  // namespace zemrak
