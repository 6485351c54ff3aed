// LoopAnimation: the cover's information item. It loops through its frames one per timer tick,
// rests on frame 10 while the pointer is over it, and opens the information panel when clicked.
#pragma once

#include <functional>

#include "animation/animated_picture.h"

namespace zemrak {

inline constexpr std::uint16_t kLoopRestFrame = 10;

class LoopAnimation : public AnimatedPicture {
 public:
  // Frames 1 to FrameCount - 2 in a loop, one per tick; the tick is taken from the event, so the
  // views after this one do not see it.
  void HandleEvent(Event& event) override;

  // Redraws what else the information panel covered once it has closed (the cover's highlight);
  // the old reader's item put back only the background, and the highlight stayed away until the
  // selection next moved.
  std::function<void()> AfterPanel;
};

}  // namespace zemrak
