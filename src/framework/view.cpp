/*
 * Runs the modal loop shared by views and groups: poll, handle, then test the record as the
 * handler left it.
 */
#include "framework/view.h"

#include "machine/machine.h"

namespace zemrak {

std::uint16_t RunEventLoop(const std::function<void(Event&)>& handle) {
  Event event;
  for (;;) {
    GetEvent(event);
    handle(event);
    if (EndsModalLoop(event)) return event.Command;
    // The handler may have removed or replaced the close command, so the machine is asked
    // directly.
    if (TheMachine().QuitRequested()) return CmClose;
  }
}

bool EndsModalLoop(const Event& event) {
  return HasKind(event, EvCommand) && (event.Command == CmClose || event.Command == CmEnd);
}

std::uint16_t View::Execute() {
  Draw();
  const std::uint16_t command = RunEventLoop([this](Event& event) { HandleEvent(event); });
  Done();
  return command;
}

}  // namespace zemrak
