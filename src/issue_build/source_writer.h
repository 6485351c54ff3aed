// Writes the parts of a data file back as issue sources (the format zemrak-make reads): articles
// with their markup, sections and lists. Where a part cannot be said exactly in the source format
// the text is the closest the format allows and a warning says what differs.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "format/article_format.h"
#include "format/list_resource.h"
#include "format/section_block.h"

namespace zemrak {

struct PartNames {
  std::function<std::string(std::uint16_t)> Article;  // empty when the number names no article
  std::function<std::string(std::uint16_t)> Section;
  std::function<std::string(std::uint16_t)> List;
};

// An article's source; the path of item i's picture is picture_path(i) (item indices from 0).
std::string ArticleSource(const StoredArticle& article, const PartNames& names,
                          const std::function<std::string(std::size_t)>& picture_path,
                          std::vector<std::string>& warnings);
std::string SectionSource(const SectionBlock& block, const PartNames& names,
                          std::vector<std::string>& warnings);
std::string ListSource(const ListResource& list, std::vector<std::string>& warnings);

// A title as a source line's end: quoted when its ends are spaces or quotes.
std::string SourceTitle(const std::string& cp866);
// A TOML basic string.
std::string TomlString(const std::string& utf8);
// Bytes as the sources write them: two hexadecimal digits a byte.
std::string SourceHex(std::span<const std::uint8_t> bytes);

}  // namespace zemrak
