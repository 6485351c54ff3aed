// The music for the web edition: the module rendered once through, as the reader's player
// renders it, and encoded as Ogg Vorbis for the browser's own audio element.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zemrak {

inline constexpr int kWebMusicRate = 44100;
// A module that would play longer is cut here.
inline constexpr int kWebMusicMaxSeconds = 15 * 60;

// The Ogg Vorbis file of one pass through the module; nothing, with the reason in `problem`,
// when the module cannot be read or plays no sound at all.
std::optional<std::vector<std::uint8_t>> RenderMusicOgg(std::span<const std::uint8_t> module,
                                                        std::string& problem);

}  // namespace zemrak
