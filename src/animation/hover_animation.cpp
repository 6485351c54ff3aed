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
  // Away from it: a step back, or frame 1 again, and 100 ms. The wait holds the whole cover, the
  // other item and the keys included, to about ten passes a second: the cover's own pace.
  if (Current != 1) --Current;
  Draw();
  Wait(kHoverSlowStepMs);
}

}  // namespace zemrak
