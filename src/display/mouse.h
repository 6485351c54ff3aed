// The mouse: started once the hi-colour screen is on, with the driver's ranges set so that the
// software cursor's box never leaves the screen, the cursor installed and the mouse callback
// registered; stopped before the screen returns to text mode. A mouse is optional.
#pragma once

#include <cstdint>

namespace zemrak {

// Driver ranges (driver units, 1/8 pixel): the box's corner from (0, 0) to (640 - 17, 480 - 22).
inline constexpr std::int16_t kMouseMaxXUnits = (640 - 17) * 8;  // 4984
inline constexpr std::int16_t kMouseMaxYUnits = (480 - 22) * 8;  // 3664
// Movement, left press, left release, right press, right release.
inline constexpr std::uint16_t kMouseCallbackMask = 0x1F;

// A mouse driver answered at MouseStart.
bool MousePresent();
void MouseStart();
// Resets the driver when there is one, which removes the callback.
void MouseStop();
// Moves the driver's pointer to (x, y) pixels and the cursor position to match, drawing nothing.
void SetMousePos(std::int16_t x, std::int16_t y);

}  // namespace zemrak
