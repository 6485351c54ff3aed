#include "animation/hover_animation.h"

namespace zemrak {

void HoverAnimation::HandleEvent(Event& event) {
  if (HasCommand(event, CmClose)) {
    for (std::uint16_t i = Current; i <= kHoverLastFrame; ++i) {
      Current = i;
      Draw();
      Wait(kHoverStepMs);
    }
  }
  if (Inside(event.Where)) {
    ++Current;
    if (Current > kHoverOpenFrame) --Current;
    if (event.Released == kLeftButton) {
      for (std::uint16_t i = kHoverOpenFrame; i <= kHoverLastFrame; ++i) {
        Current = i;
        Draw();
        Wait(kHoverSlowStepMs);
      }
      AddCommand(event, CmClose);
    }
    Draw();
    Wait(kHoverStepMs);
    return;
  }
  // Closed and away: the old reader's item redrew frame 1 and waited 100 ms on every event, which held
  // the whole cover (keys, the other item's ticks) to ten passes a second for nothing.
  if (Current == 1) {
    Draw();
    return;
  }
  --Current;
  Draw();
  Wait(kHoverSlowStepMs);
}

}  // namespace zemrak
