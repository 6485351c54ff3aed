// A section's source (sections/NAME.txt: a title line, then one entry a line) compiled into the
// section block, and the header text the manifest's cover block shares with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "format/section_block.h"
#include "issue_build/issue_names.h"

namespace zemrak {

SectionBlock CompileSection(const std::filesystem::path& root, const IssueNames& names,
                            const std::string& name);

// A block's header text given as hexadecimal bytes, at most 80; the rest are zeros.
std::vector<std::uint8_t> SectionHeaderBytes(const std::string& hex, const std::string& file,
                                             int line);
// A block's header text holding a title (UTF-8, at most 79 characters); `what` names it in the
// mistake reported at file:line.
std::vector<std::uint8_t> SectionHeaderTitle(const std::string& utf8, const std::string& what,
                                             const std::string& file, int line);

}  // namespace zemrak
