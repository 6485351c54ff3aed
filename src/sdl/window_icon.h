// The window's icon: the artwork at 64 x 64 pixels, painted by the sample issue's
// generator when the program is built, the same picture as the icons of the applications menu.
#pragma once

#include <cstdint>

namespace zemrak {

inline constexpr int kWindowIconSize = 64;
// Row by row, 0xAARRGGBB.
extern const std::uint32_t kWindowIconPixels[kWindowIconSize * kWindowIconSize];

}  // namespace zemrak
