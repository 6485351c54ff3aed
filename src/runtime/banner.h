// The console epilogue's texts: the block-art banner of the magazine's title, also written at the
// head of every exported article, and the three credit lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/text_file.h"

namespace zemrak {

inline constexpr std::size_t kBannerLines = 15;
inline constexpr std::size_t kBannerWidth = 78;

// The banner's lines in CP866 (made once).
const std::vector<std::string>& BannerLines();
// The credit lines in CP866: leading spaces, role, " - ", name, padded with spaces (made once).
const std::vector<std::string>& CreditLines();

// Writes the banner's 15 lines, each with a line end.
void WriteBanner(TextFile& file);
// Writes the three credit lines and one empty line.
void WriteCredits(TextFile& file);

}  // namespace zemrak
