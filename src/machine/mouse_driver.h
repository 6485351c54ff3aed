// The mouse driver both machines build on: position and ranges in driver units (1/8 pixel), the
// mickey ratio, and the event handler, called with the events that have come since the last
// delivery. The machines feed it the pointer in screen pixels and the button changes, and deliver
// at their poll points, so the handler runs on the program's thread between two of its steps.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace zemrak {

class MouseDriver {
 public:
  // Driver units per screen pixel.
  static constexpr int kUnitsPerPixel = 8;

  MouseDriver() { Reset(); }

  // The driver's reset: whole-screen ranges, the pointer in the middle, ratio 8 and 16 (the
  // drivers' defaults), no handler, no events waiting.
  void Reset();
  // Sets the position (driver units), confined to the ranges; no event results, as with the
  // real driver.
  void SetPosition(int x_units, int y_units);
  // A range given the wrong way round is taken the right way round, as the drivers do; the
  // position is confined to the new range at once.
  void SetHorizontalRange(int min_units, int max_units);
  void SetVerticalRange(int min_units, int max_units);
  // Kept for completeness: the desktop reports where its pointer is, not how far the mouse moved,
  // so positions are taken as they come, which is what the ratio 1 : 1 the program sets (one
  // mickey, one pixel) gives.
  void SetMickeyRatio(int horizontal, int vertical);
  void SetHandler(std::uint16_t event_mask, Machine::MouseHandler handler);

  // The pointer is at screen pixel (x, y) (any value; it is confined to the ranges): a movement
  // event when the position in driver units changes.
  void PointerAt(int x_pixels, int y_pixels);
  // Button 1 (left) or 2 (right) went down or up, at the current position. Others are ignored.
  void Button(int button, bool pressed);

  // Calls the handler for each event waiting whose bits the event mask selects, in order, and
  // answers whether there was any event. A handler that reaches a poll point (and so this
  // function) while it runs does not deliver twice.
  bool Deliver();
  bool HasEvents() const { return !events_.empty(); }

  int X() const { return x_; }
  int Y() const { return y_; }
  int MinX() const { return min_x_; }
  int MaxX() const { return max_x_; }
  int MinY() const { return min_y_; }
  int MaxY() const { return max_y_; }
  int MickeysX() const { return mickeys_x_; }
  int MickeysY() const { return mickeys_y_; }
  std::uint16_t EventMask() const { return event_mask_; }
  bool HasHandler() const { return static_cast<bool>(handler_); }

 private:
  struct Event {
    std::uint16_t bits;
    int x;
    int y;
  };

  void Confine();

  int x_ = 0, y_ = 0;
  int min_x_ = 0, max_x_ = 0, min_y_ = 0, max_y_ = 0;
  int mickeys_x_ = 8, mickeys_y_ = 16;
  std::uint16_t event_mask_ = 0;
  Machine::MouseHandler handler_;
  std::vector<Event> events_;
  bool delivering_ = false;
};

// A machine whose mouse is a MouseDriver: the driver calls the program makes go straight to it.
// The machines decide for themselves whether a mouse is there (MouseReset) and feed the driver.
// Setting the position moves the driver's position only: the desktop's own pointer is not moved,
// and the cursor goes to it with its next movement.
class MouseDriverMachine : public Machine {
 public:
  void MouseSetPosition(std::int16_t x, std::int16_t y) override { mouse_.SetPosition(x, y); }
  void MouseSetHorizontalRange(std::int16_t min, std::int16_t max) override {
    mouse_.SetHorizontalRange(min, max);
  }
  void MouseSetVerticalRange(std::int16_t min, std::int16_t max) override {
    mouse_.SetVerticalRange(min, max);
  }
  void MouseSetMickeyRatio(std::int16_t horizontal, std::int16_t vertical) override {
    mouse_.SetMickeyRatio(horizontal, vertical);
  }
  void MouseSetHandler(std::uint16_t event_mask, MouseHandler handler) override {
    mouse_.SetHandler(event_mask, std::move(handler));
  }

 protected:
  MouseDriver mouse_;
};

}  // namespace zemrak
