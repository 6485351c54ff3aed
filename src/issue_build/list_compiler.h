// A list's source (lists/NAME.tsv: its title, then label, value and unit separated by tabs)
// compiled into the list record. A value may be computed from the issue itself: "=size file",
// "=size article NAME", "=count lists /2" and the like, rounded to the nearest whole number.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "format/list_resource.h"
#include "issue_build/issue_names.h"

namespace zemrak {

// The sizes computed values stand for, by key: the totals ("file", "articles", "lists",
// "sections", "pictures", "animations"), and KIND:NAME for one resource ("article:NAME",
// "picture:cover-1", "animation:info", ...). A key not known yet counts as 0.
using IssueSizes = std::map<std::string, long>;

// The names of the pictures the header points at, as computed values name them, in the order of
// the header's fields: the five full pictures, then the four cover entries'.
inline constexpr std::array<const char*, 9> kPictureSizeNames = {
    "title",   "cover",   "list_background", "info_panel", "article_backdrop",
    "cover-1", "cover-2", "cover-3",         "cover-4"};

ListResource CompileList(const std::filesystem::path& root, const IssueNames& names,
                         const std::string& name, const IssueSizes& sizes);

}  // namespace zemrak
