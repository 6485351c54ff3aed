// A view of type V that reports after every event it handled: `after` is called with the view and
// the event as the view left it, and `Seen` keeps the event as it came. This is how a test looks
// into a view's own loop between two passes (to read its state, script the next input or end it).
// Self names the derived probe, when there is one, for `after` to receive.
#pragma once

#include <functional>
#include <type_traits>

#include "framework/event.h"

namespace zemrak::test_support {

template <typename V, typename Self = void>
class Watched : public V {
 public:
  using Watcher = std::conditional_t<std::is_void_v<Self>, Watched, Self>;

  void HandleEvent(Event& event) override {
    Seen = event;
    V::HandleEvent(event);
    Handled(event);
    if (after) after(static_cast<Watcher&>(*this), event);
  }

  std::function<void(Watcher&, Event&)> after;
  Event Seen;

 protected:
  // For a probe's own records, taken after the view's handling and before `after`.
  virtual void Handled(const Event&) {}
};

}  // namespace zemrak::test_support
