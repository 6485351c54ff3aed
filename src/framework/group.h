// Group: a view that keeps a list of views and offers every event to them, the current view
// first. It owns its views: its Done finalises and releases them.
#pragma once

#include <memory>
#include <vector>

#include "framework/view.h"

namespace zemrak {

class Group : public View {
 public:
  explicit Group(const Rect& bounds) : View(bounds) {}

  // Puts the view at the front of the list and makes it the current view.
  void Insert(std::unique_ptr<View> view);
  // The current view first, then every other view in list order, each seeing the record as the
  // ones before left it; a plain Tab then moves the current view along the list and draws it.
  void HandleEvent(Event& event) override;
  // The group's loop on a fresh record, until CmClose or CmEnd; it neither draws first nor
  // finalises afterwards.
  std::uint16_t Execute() override;
  // Finalises and releases every view, in list order.
  void Done() override;

  View* First = nullptr;
  View* CurrentView = nullptr;

 private:
  std::vector<std::unique_ptr<View>> owned_;
};

}  // namespace zemrak
