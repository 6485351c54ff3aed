// The names of an issue's resources in its sources: every article, section and list is named by
// its file (articles/NAME.txt, sections/NAME.txt, lists/NAME.tsv), and the sorted names give the
// table numbers, from 1. A name of the manifest's [same.KIND] tables shares the resource of the
// file it names and takes its own number among the files' names.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace zemrak {

enum class ResourceKind { Article, Section, List };
inline constexpr std::array<ResourceKind, 3> kResourceKinds = {
    ResourceKind::Article, ResourceKind::Section, ResourceKind::List};

// The folder of a kind's files, which is also its word in the manifest: "articles", ...
const char* ResourceFolder(ResourceKind kind);
// The kind in messages and computed values: "article", ...
const char* ResourceWord(ResourceKind kind);
// The kind byte of a section entry that opens a resource of this kind, and the kind of resource
// an entry of a kind byte opens (nothing for a heading or any other byte).
std::uint8_t SectionEntryKind(ResourceKind kind);
std::optional<ResourceKind> ResourceOpenedBy(std::uint8_t entry_kind);

class IssueNames {
 public:
  // Numbers the files of every kind under `root`; `same` holds each kind's names that share
  // another's file. A mistake is reported at `manifest`.
  IssueNames(const std::filesystem::path& root,
             std::array<std::map<std::string, std::string>, 3> same, const std::string& manifest);

  // The names of a kind with their numbers, in the order of their numbers.
  const std::map<std::string, std::uint16_t>& Numbers(ResourceKind kind) const {
    return numbers_[Index(kind)];
  }
  bool Contains(ResourceKind kind, const std::string& name) const {
    return Numbers(kind).contains(name);
  }
  // The number of a name; an unknown name is a mistake at file:line.
  std::uint16_t Lookup(ResourceKind kind, const std::string& name, const std::string& file,
                       int line) const;
  // Whether the name shares another's file, and the name whose file holds its resource.
  bool Shares(ResourceKind kind, const std::string& name) const {
    return same_[Index(kind)].contains(name);
  }
  std::string SourceOf(ResourceKind kind, const std::string& name) const;

 private:
  static std::size_t Index(ResourceKind kind) { return static_cast<std::size_t>(kind); }

  std::array<std::map<std::string, std::string>, 3> same_;
  std::array<std::map<std::string, std::uint16_t>, 3> numbers_;
};

}  // namespace zemrak
