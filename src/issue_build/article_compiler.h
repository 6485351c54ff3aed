// An article's source (articles/NAME.txt: header lines, "---", then the page's lines with their
// markup) compiled into the article record: the text as the data file holds it, its links and
// pictures placed on the page.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "format/article_format.h"
#include "issue_build/issue_names.h"
#include "issue_build/source_error.h"

namespace zemrak {

// `info`: the issue's information article, laid out for the information panel's narrower page.
// Lines wider than their page are added to `warnings`; every mistake throws a SourceError.
StoredArticle CompileArticle(const std::filesystem::path& root, const IssueNames& names,
                             const std::string& name, bool info,
                             std::vector<SourceWarning>& warnings);

}  // namespace zemrak
