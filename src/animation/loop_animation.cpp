/*
 * Ticks step the frame and a left release over the item runs the panel, then AfterPanel.
 */
#include "animation/loop_animation.h"

#include "animation/info_panel.h"

namespace zemrak {

void LoopAnimation::HandleEvent(Event& event) {
  if (Inside(event.Where)) {
    if (Current != FrameCount) {
      Current = kLoopRestFrame;
      Draw();
    }
    // Taken here, so the tick branch below cannot move the resting frame on.
    ClearKind(event, EvTick);
    if (HasKind(event, EvMouse) && event.Released == kLeftButton) {
      RunInfoPanel();
      if (AfterPanel) AfterPanel();
    }
  }
  if (HasKind(event, EvTick)) {
    ++Current;
    // With FrameCount 12, frame 10 steps to 11, which is 12 - 1, and so becomes 1.
    if (int{Current} >= int{FrameCount} - 1) Current = 1;
    Draw();
    ClearKind(event, EvTick);
  }
}

}  // namespace zemrak
