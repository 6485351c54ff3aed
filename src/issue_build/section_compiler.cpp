/*
 * Turns a section's text source into a SectionBlock and builds the block's fixed-size header field
 * from a title or from raw bytes. Lines are taken one at a time: a title line fills the header,
 * and on other lines the first word picks the entry kind, a target may follow, and what is left is
 * the title. The first mistake throws a SourceError with its line, counted from 1, so a
 * half-compiled block is never returned.
 */
#include "issue_build/section_compiler.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "issue_build/source_error.h"
#include "issue_build/source_text.h"

namespace zemrak {

std::vector<std::uint8_t> SectionHeaderBytes(const std::string& hex, const std::string& file,
                                             int line) {
  auto bytes = HexBytes(hex, SectionBlock::kHeaderTextBytes);
  if (!bytes) {
    throw SourceError(file, line,
                      "header bytes must be up to " +
                          std::to_string(SectionBlock::kHeaderTextBytes) +
                          " bytes in hexadecimal digits");
  }
  // Shorter input is filled up with zeros: "0141" gives the bytes 01 and 41 and then zeros to the
  // field's end.
  bytes->resize(SectionBlock::kHeaderTextBytes, 0);
  return *bytes;
}

std::vector<std::uint8_t> SectionHeaderTitle(const std::string& utf8, const std::string& what,
                                             const std::string& file, int line) {
  // One character less than the field holds, because its first byte is taken by the length.
  const std::string title = SourceText(utf8, SectionBlock::kHeaderTextBytes - 1, what, file, line);
  std::vector<std::uint8_t> header(SectionBlock::kHeaderTextBytes, 0);
  // "News" is stored as 4, the four letters and then zeros.
  header[0] = static_cast<std::uint8_t>(title.size());
  std::copy(title.begin(), title.end(), header.begin() + 1);
  return header;
}

SectionBlock CompileSection(const std::filesystem::path& root, const IssueNames& names,
                            const std::string& name) {
  const std::string file = "sections/" + name + ".txt";
  const auto lines = ReadSourceLines(root / file, file);
  SectionBlock block;
  bool have_title = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    const std::string line = Trim(lines[i]);
    if (line.empty() || line.front() == '#') continue;
    const bool header_bytes = line.starts_with("header-bytes:");
    if (header_bytes || line.starts_with("title:")) {
      // Both forms fill the same header, so a section may have one or the other but not both. The
      // line may stand anywhere among the entries.
      if (have_title) throw SourceError(file, n, "second title line");
      have_title = true;
      block.HeaderText =
          header_bytes
              ? SectionHeaderBytes(Trim(line.substr(13)), file, n)
              : SectionHeaderTitle(Unquote(Trim(line.substr(6))), "section title", file, n);
      continue;
    }
    const auto space = line.find_first_of(" \t");
    const std::string kind = line.substr(0, space);
    // A word with nothing after it leaves the rest empty, so "heading" alone makes a heading with
    // an empty title.
    std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
    std::optional<ResourceKind> opens;
    for (const ResourceKind resource : kResourceKinds) {
      if (kind == ResourceWord(resource)) opens = resource;
    }
    SectionItem item;
    if (kind == "heading") {
      item.Kind = static_cast<std::uint8_t>(SectionItemKind::Heading);
    } else if (opens) {
      const auto target_end = rest.find_first_of(" \t");
      const std::string target = rest.substr(0, target_end);
      if (target.empty()) throw SourceError(file, n, kind + " entry without a target");
      // In 'article news "Hello"' the target is news, and the quoted word goes on to become the
      // title.
      rest = target_end == std::string::npos ? "" : Trim(rest.substr(target_end));
      item.Kind = SectionEntryKind(*opens);
      item.Target = names.Lookup(*opens, target, file, n);
    } else if (kind == "kind") {
      // Any kind byte with any target word, as numbers: what the section view does with them is
      // its own affair.
      std::istringstream words(rest);
      // For "kind 7 12 Some title" the stream yields 7 and 12, and getline below takes the
      // remainder with its leading blank. A missing number leaves its word empty, which
      // ParseWholeNumber refuses.
      std::string kind_word, target_word;
      words >> kind_word >> target_word;
      const auto kind_number = ParseWholeNumber(kind_word, 0, 255);
      const auto target = ParseWholeNumber(target_word, 0, 0xFFFF);
      if (!kind_number || !target) {
        throw SourceError(file, n,
                          "'kind' needs a kind from 0 to 255 and a target from 0 to 65535");
      }
      item.Kind = static_cast<std::uint8_t>(*kind_number);
      item.Target = static_cast<std::uint16_t>(*target);
      std::string title;
      std::getline(words, title);
      rest = Trim(title);
    } else {
      throw SourceError(
          file, n,
          "unknown entry kind '" + kind + "' (heading, article, section, list or kind N TARGET)");
    }
    // Quotes come off after the trimming, so blanks inside them survive.
    item.Title = SourceText(Unquote(rest), SectionItem::kTitleMax, "title", file, n);
    if (block.Items.size() >= kMaxSectionEntries) {
      throw SourceError(file, n,
                        "more than " + std::to_string(kMaxSectionEntries) +
                            " entries in one section");
    }
    block.Items.push_back(std::move(item));
  }
  return block;
}

}  // namespace zemrak
