/*
 * Keeps a pointer position within settable ranges and turns pointer and button input into queued
 * events. PointerAt and Button add to the queue; Deliver empties it and passes the handler the
 * events its mask selects. Later changes of position or range by the program leave queued events
 * as they are.
 */
#include "machine/mouse_driver.h"

#include <algorithm>
#include <utility>

namespace zemrak {

void MouseDriver::Reset() {
  min_x_ = 0;
  // The last column, 639, gives 5112 units; the middle, 320, gives 2560.
  max_x_ = (kScreenWidth - 1) * kUnitsPerPixel;
  min_y_ = 0;
  max_y_ = (kScreenHeight - 1) * kUnitsPerPixel;
  x_ = kScreenWidth / 2 * kUnitsPerPixel;
  y_ = kScreenHeight / 2 * kUnitsPerPixel;
  mickeys_x_ = 8;
  mickeys_y_ = 16;
  event_mask_ = 0;
  handler_ = nullptr;
  events_.clear();
}

void MouseDriver::Confine() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

void MouseDriver::SetPosition(int x_units, int y_units) {
  x_ = x_units;
  y_ = y_units;
  Confine();
}

void MouseDriver::SetHorizontalRange(int min_units, int max_units) {
  // Ordered because std::clamp in Confine needs a minimum no greater than the maximum.
  min_x_ = std::min(min_units, max_units);
  max_x_ = std::max(min_units, max_units);
  Confine();
}

void MouseDriver::SetVerticalRange(int min_units, int max_units) {
  min_y_ = std::min(min_units, max_units);
  max_y_ = std::max(min_units, max_units);
  Confine();
}

void MouseDriver::SetMickeyRatio(int horizontal, int vertical) {
  mickeys_x_ = horizontal;
  mickeys_y_ = vertical;
}

void MouseDriver::SetHandler(std::uint16_t event_mask, Machine::MouseHandler handler) {
  event_mask_ = event_mask;
  handler_ = std::move(handler);
}

void MouseDriver::PointerAt(int x_pixels, int y_pixels) {
  // Confine in pixels first so that no product overflows, then in units.
  const auto units = [](int pixels) { return std::clamp(pixels, -32768, 32767) * kUnitsPerPixel; };
  const int old_x = x_, old_y = y_;
  x_ = units(x_pixels);
  y_ = units(y_pixels);
  Confine();
  // Compared after confining, so pushing on against an edge queues nothing.
  if (x_ == old_x && y_ == old_y) return;
  // Movements that follow one another are one movement to the last position.
  if (!events_.empty() && events_.back().bits == kMouseMoved) {
    events_.back().x = x_;
    events_.back().y = y_;
  } else {
    // A button event at the back ends the merging, so clicks keep their place among the movements.
    events_.push_back({kMouseMoved, x_, y_});
  }
}

void MouseDriver::Button(int button, bool pressed) {
  std::uint16_t bits = 0;
  if (button == 1) bits = pressed ? kMouseLeftPressed : kMouseLeftReleased;
  if (button == 2) bits = pressed ? kMouseRightPressed : kMouseRightReleased;
  if (bits != 0) events_.push_back({bits, x_, y_});
}

bool MouseDriver::Deliver() {
  if (delivering_ || events_.empty()) return false;
  struct Guard {
    bool& flag;
    // Clears the flag on every way out, an exception from the handler included.
    ~Guard() { flag = false; }
  } guard{delivering_ = true};
  // The handler may reach a poll point that adds events; those wait for the next delivery.
  std::vector<Event> events;
  // The swap leaves events_ free to grow while the loop walks its own list.
  events.swap(events_);
  for (const Event& e : events) {
    // Events the mask leaves out, or that find no handler, are dropped.
    if (handler_ && (e.bits & event_mask_) != 0) {
      handler_(e.bits, static_cast<std::int16_t>(e.x), static_cast<std::int16_t>(e.y));
    }
  }
  // True even if no event reached the handler.
  return true;
}

}  // namespace zemrak
