// View: the base of everything the issue shows. It carries the view's rectangle, the link by
// which a Group chains its views and one Arena position, and the virtual operations every view
// type shares; its Execute is the modal loop.
//
// Finalising and releasing are separate: Execute finalises the view (Done) before it returns, and
// the creator then only releases the object (destroys it; the destructor never finalises).
#pragma once

#include <cstdint>
#include <functional>

#include "format/rect.h"
#include "framework/event.h"

namespace zemrak {

class View {
 public:
  View() = default;
  explicit View(const Rect& bounds) : Bounds(bounds) {}
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Undoes what the view set up (its pictures in the Arena and the like).
  virtual void Done() {}
  virtual void Draw() {}
  // Draws the view, runs its loop on a record of its own until CmClose or CmEnd arrives (or the
  // reader closes the window, which counts as CmClose), finalises the view and returns that
  // command.
  virtual std::uint16_t Execute();
  virtual void HandleEvent(Event&) {}

  Rect Bounds;
  View* Next = nullptr;
  std::int32_t Background = 0;
};

// True when the record ends a modal loop: the command kind with CmClose or CmEnd.
bool EndsModalLoop(const Event& event);

// The loop of the modal views and the groups: starts a fresh record, then polls and hands it to
// `handle` until the record ends the loop; returns the ending command. Closing the window ends
// the loop as CmClose.
std::uint16_t RunEventLoop(const std::function<void(Event&)>& handle);

}  // namespace zemrak
