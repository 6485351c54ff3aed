// HoverAnimation: the cover's exit item. Its animation opens (frames 1 to 13) while the pointer
// rests on it and closes again when the pointer leaves; a left click, or the close command from
// elsewhere, plays the exit frames (13 to 16) and the program ends.
#pragma once

#include "animation/animated_picture.h"

namespace zemrak {

inline constexpr std::uint16_t kHoverOpenFrame = 13;
inline constexpr std::uint16_t kHoverLastFrame = 16;
inline constexpr std::uint32_t kHoverStepMs = 50;
inline constexpr std::uint32_t kHoverSlowStepMs = 100;

class HoverAnimation : public AnimatedPicture {
 public:
  // Every event moves the animation one frame towards open (pointer inside) or closed (outside)
  // and waits, which paces it: 50 ms inside, 100 ms outside. Closed with the pointer away it still
  // draws frame 1 and waits 100 ms at every event, which holds the whole cover to about ten passes
  // a second.
  void HandleEvent(Event& event) override;
};

}  // namespace zemrak
