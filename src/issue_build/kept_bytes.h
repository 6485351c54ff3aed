// What the sources keep of a data file that the reader never reads, so that a data file written
// out as sources builds back into the same bytes: the bytes a resource holds after its own (a
// writer's padding to an even size, say), and the high word of the header's information article
// field, of which the reader uses the low word only. In the manifest:
//
//   info_article_high = 1          # the field is 65536 * 1 + the information article's number
//   [tails.articles]               # bytes after the article's text and pictures
//   article-001 = "00"
//   [tails.lists]                  # after the list's entries
//   [tails.pictures]               # after a fixed picture's palette: title, cover-1, ...
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zemrak {

class KeptBytes {
 public:
  // Reads the keys from the manifest (named `manifest_name` in reports); the names a tail may
  // be given for are those of `articles` and `lists` and the header's pictures as computed values
  // name them (title, ..., cover-4). A mistake throws SourceError.
  KeptBytes(const toml::table& manifest, const std::string& manifest_name,
            const std::map<std::string, std::uint16_t>& articles,
            const std::map<std::string, std::uint16_t>& lists);

  // The header field of the information article numbered `number`.
  std::int32_t InfoArticleField(std::uint16_t number) const;
  // The resource's bytes with its tail, if it has one; `kind` is "articles", "lists" or
  // "pictures".
  std::vector<std::uint8_t> WithTail(const std::string& kind, const std::string& name,
                                     std::vector<std::uint8_t> bytes) const;

 private:
  std::uint16_t info_article_high_ = 0;
  std::map<std::string, std::map<std::string, std::vector<std::uint8_t>>> tails_;
};

// The largest tail: more is no padding but a resource of another layout.
inline constexpr std::size_t kMaxTailBytes = 256;

}  // namespace zemrak
