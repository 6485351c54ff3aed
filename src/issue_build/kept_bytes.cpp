/*
 * Takes the manifest's optional info_article_high key and [tails] table apart once, in the
 * constructor, and keeps the checked result in two fields that nothing changes later. The const
 * methods answer from those fields: one sets the high word above an article number, the other
 * appends a tail to a resource's bytes. With neither key in the manifest, both give back what they
 * were given. A mistake throws SourceError at the line of the faulty node.
 */
#include "issue_build/kept_bytes.h"

#include <algorithm>
#include <optional>

#include "issue_build/list_compiler.h"
#include "issue_build/source_error.h"
#include "issue_build/source_text.h"

namespace zemrak {

namespace {

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

}  // namespace

KeptBytes::KeptBytes(const toml::table& manifest, const std::string& manifest_name,
                     const std::map<std::string, std::uint16_t>& articles,
                     const std::map<std::string, std::uint16_t>& lists) {
  if (const toml::node* high = manifest.get("info_article_high")) {
    const auto value = high->value<std::int64_t>();
    // 0 is refused too: leaving the key out already means it.
    if (!value || *value < 1 || *value > 0xFFFF) {
      throw SourceError(manifest_name, LineOf(*high),
                        "'info_article_high' must be a number from 1 to 65535");
    }
    info_article_high_ = static_cast<std::uint16_t>(*value);
  }
  const toml::node* tails_node = manifest.get("tails");
  if (tails_node == nullptr) return;
  const toml::table* tails = tails_node->as_table();
  if (tails == nullptr) throw SourceError(manifest_name, LineOf(*tails_node), "[tails] must be a table");
  for (const auto& [kind_key, kind_node] : *tails) {
    const std::string kind(kind_key.str());
    const toml::table* kind_table = kind_node.as_table();
    if ((kind != "articles" && kind != "lists" && kind != "pictures") || kind_table == nullptr) {
      throw SourceError(manifest_name, LineOf(kind_node),
                        "[tails] holds the tables articles, lists and pictures, not '" + kind + "'");
    }
    for (const auto& [key, node] : *kind_table) {
      const std::string name(key.str());
      // A misspelt name must be caught here, because WithTail passes over a name it does not find
      // without a report.
      const bool known =
          kind == "articles"  ? articles.contains(name)
          : kind == "lists"   ? lists.contains(name)
                              : std::any_of(kPictureSizeNames.begin(), kPictureSizeNames.end(),
                                            [&](const char* k) { return name == k; });
      if (!known) {
        throw SourceError(manifest_name, LineOf(node),
                          "[tails." + kind + "]: no " + kind.substr(0, kind.size() - 1) + " '" +
                              name + "'");
      }
      const auto hex = node.value<std::string>();
      const auto bytes = hex ? HexBytes(*hex, kMaxTailBytes) : std::nullopt;
      if (!bytes || bytes->empty()) {
        throw SourceError(manifest_name, LineOf(node),
                          "'" + name + "' must be 1 to " + std::to_string(kMaxTailBytes) +
                              " bytes in hexadecimal digits");
      }
      tails_[kind][name] = *bytes;
    }
  }
}

std::int32_t KeptBytes::InfoArticleField(std::uint16_t number) const {
  // The shift works on an unsigned value, so that a high word of 8000h or more does not overflow a
  // signed int. High word 1 and article 5 give 65536 + 5 = 65541.
  return static_cast<std::int32_t>(std::uint32_t{info_article_high_} << 16 | number);
}

std::vector<std::uint8_t> KeptBytes::WithTail(const std::string& kind, const std::string& name,
                                              std::vector<std::uint8_t> bytes) const {
  // Looked up with find, as most resources need no entry: a kind or a name without a tail returns
  // the bytes unchanged.
  const auto kind_it = tails_.find(kind);
  if (kind_it == tails_.end()) return bytes;
  const auto it = kind_it->second.find(name);
  if (it != kind_it->second.end()) bytes.insert(bytes.end(), it->second.begin(), it->second.end());
  return bytes;
}

}  // namespace zemrak
