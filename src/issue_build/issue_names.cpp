/*
 * Builds, for each of the three kinds, the map from resource names to 16-bit table numbers, and
 * answers questions from it. The constructor scans the folders once and adds the sharing names,
 * throwing a SourceError at the first mistake it meets. Later lookups read only the finished maps,
 * so files added afterwards go unnoticed. The remaining functions translate a kind to its folder,
 * its word or its section entry byte, and that byte back to a kind.
 */
#include "issue_build/issue_names.h"

#include <algorithm>
#include <set>
#include <vector>

#include "format/section_block.h"
#include "issue_build/source_error.h"

namespace zemrak {

namespace fs = std::filesystem;

namespace {

const char* Extension(ResourceKind kind) { return kind == ResourceKind::List ? ".tsv" : ".txt"; }

// The names of the source files of one kind and the names that share them, sorted: their order
// gives the table numbers.
std::map<std::string, std::uint16_t> Number(const fs::path& folder, const std::string& extension,
                                            const std::map<std::string, std::string>& same,
                                            const std::string& manifest) {
  std::vector<std::string> names;
  // A missing folder counts as a kind without files; a sharing name of that kind then fails the
  // target check below.
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      // The match is case-sensitive, and files with another extension are skipped before their
      // names are checked.
      if (entry.is_regular_file() && entry.path().extension() == extension) {
        const std::string name = entry.path().stem().string();
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
        });
        if (!plain) {
          throw SourceError(folder.filename().string() + "/" + entry.path().filename().string(), 0,
                            "a name may hold only letters, digits, '-' and '_'");
        }
        names.push_back(name);
      }
    }
  }
  // Taken before the sharing names are appended, so a target must be a real file: with a = 'b' and
  // b = 'c', b needs its own file and is then refused as a sharing name. Chains therefore cannot
  // arise, and SourceOf needs just one step.
  const std::set<std::string> files(names.begin(), names.end());
  for (const auto& [alias, target] : same) {
    const std::string kind = folder.filename().string();
    if (files.contains(alias)) {
      throw SourceError(manifest, 0,
                        "[same." + kind + "] names " + alias + ", which has a file of its own");
    }
    if (!files.contains(target)) {
      throw SourceError(manifest, 0,
                        "[same." + kind + "] " + alias + " = '" + target + "': no file " + kind +
                            "/" + target + extension);
    }
    names.push_back(alias);
  }
  // Numbers start at 1, so 65535 names still fit in 16 bits.
  if (names.size() > 0xFFFF) {
    throw SourceError(manifest, 0, "more than 65535 " + folder.filename().string());
  }
  // Directory order is unspecified; sorting by character code makes the numbers repeatable. Files
  // Z and b with a = 'b' give Z 1, a 2, b 3.
  std::sort(names.begin(), names.end());
  std::map<std::string, std::uint16_t> numbers;
  for (std::size_t i = 0; i < names.size(); ++i)
    numbers[names[i]] = static_cast<std::uint16_t>(i + 1);
  return numbers;
}

}  // namespace

const char* ResourceFolder(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Article: return "articles";
    case ResourceKind::Section: return "sections";
    case ResourceKind::List: return "lists";
  }
  return "";
}

const char* ResourceWord(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Article: return "article";
    case ResourceKind::Section: return "section";
    case ResourceKind::List: return "list";
  }
  return "";
}

std::uint8_t SectionEntryKind(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Article:
      return static_cast<std::uint8_t>(SectionItemKind::Article);
    case ResourceKind::Section:
      return static_cast<std::uint8_t>(SectionItemKind::Section);
    case ResourceKind::List:
      return static_cast<std::uint8_t>(SectionItemKind::List);
  }
  return 0;
}

std::optional<ResourceKind> ResourceOpenedBy(std::uint8_t entry_kind) {
  // Searching through SectionEntryKind keeps the two directions in agreement.
  for (const ResourceKind kind : kResourceKinds) {
    if (SectionEntryKind(kind) == entry_kind) return kind;
  }
  return std::nullopt;
}

IssueNames::IssueNames(const fs::path& root, std::array<std::map<std::string, std::string>, 3> same,
                       const std::string& manifest)
    : same_(std::move(same)) {
  for (const ResourceKind kind : kResourceKinds) {
    // Reads the member because the parameter has been moved from.
    numbers_[Index(kind)] =
        Number(root / ResourceFolder(kind), Extension(kind), same_[Index(kind)], manifest);
  }
}

std::uint16_t IssueNames::Lookup(ResourceKind kind, const std::string& name,
                                 const std::string& file, int line) const {
  const auto& numbers = Numbers(kind);
  const auto it = numbers.find(name);
  if (it == numbers.end()) {
    throw SourceError(file, line, std::string("unknown ") + ResourceWord(kind) + " '" + name + "'");
  }
  return it->second;
}

std::string IssueNames::SourceOf(ResourceKind kind, const std::string& name) const {
  const auto& same = same_[Index(kind)];
  const auto it = same.find(name);
  // An unknown name also comes back unchanged; only Lookup rejects it.
  return it == same.end() ? name : it->second;
}

}  // namespace zemrak
