/*
 * Keeps views in a linked list for traversal and in owned_ for their lifetime; Insert and Done
 * keep the two in step.
 */
#include "framework/group.h"

#include <algorithm>

#include "display/keyboard.h"

namespace zemrak {

void Group::Insert(std::unique_ptr<View> view) {
  // Inserting A and then B gives the list B, A with B current.
  view->Next = First;
  First = view.get();
  CurrentView = view.get();
  owned_.push_back(std::move(view));
}

void Group::HandleEvent(Event& event) {
  if (First == nullptr) return;
  CurrentView->HandleEvent(event);
  for (View* view = First; view != nullptr; view = view->Next) {
    if (view != CurrentView) view->HandleEvent(event);
  }
  // The kinds must be EvKey alone: a Tab in a record that also carries a tick or mouse report
  // moves nothing.
  if (event.Kinds == EvKey && event.KeyCode == kKeyTab) {
    CurrentView = CurrentView->Next != nullptr ? CurrentView->Next : First;
    CurrentView->Draw();
  }
}

std::uint16_t Group::Execute() {
  return RunEventLoop([this](Event& event) { HandleEvent(event); });
}

void Group::Done() {
  View* view = First;
  while (view != nullptr) {
    // Read now, because the view is destroyed before the loop steps on.
    View* next = view->Next;
    view->Done();
    const auto owner = std::find_if(owned_.begin(), owned_.end(),
                                    [view](const auto& held) { return held.get() == view; });
    if (owner != owned_.end()) owner->reset();
    view = next;
  }
  owned_.clear();
  First = nullptr;
  CurrentView = nullptr;
  View::Done();
}

}  // namespace zemrak
