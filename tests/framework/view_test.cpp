/*
 * Checks how views run as modal loops and how a group hands events to its members. The test views
 * take their reactions as callbacks and write draw and done entries into one shared log, so the
 * order of calls across nested or grouped views can be compared as a list. The modal tests go
 * through Execute, which delivers a record per pass until the loop ends; the group tests call
 * HandleEvent directly with hand-made records.
 */
#include "framework/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display/keyboard.h"
#include "framework/group.h"
#include "support/reader_fixture.h"

namespace zemrak {
namespace {

using test_support::ReaderFixture;

// A view whose reactions a test chooses, and which keeps a log of what was done to it.
class TestView : public View {
 public:
  // The log is held by reference and must outlive the view; without a callback the view only
  // records.
  TestView(std::string name, std::vector<std::string>& log,
           std::function<void(TestView&, Event&)> on_event = nullptr)
      : name_(std::move(name)), log_(log), on_event_(std::move(on_event)) {}

  void Draw() override { log_.push_back("draw " + name_); }
  void Done() override { log_.push_back("done " + name_); }
  void HandleEvent(Event& event) override {
    // Counting comes first, so a callback sees passes as 1 on its first pass, while that record is
    // seen[0]. The record is copied before the callback runs, so seen holds what was delivered,
    // without the commands the callback adds.
    ++passes;
    seen.push_back(event);
    if (on_event_) on_event_(*this, event);
  }

  int passes = 0;
  std::vector<Event> seen;

 private:
  std::string name_;
  std::vector<std::string>& log_;
  std::function<void(TestView&, Event&)> on_event_;
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fixture.StartScreenAndMouse()); }
  HeadlessMachine& machine() { return fixture.Machine(); }

  ReaderFixture fixture;
  std::vector<std::string> log;
};

TEST_F(ViewTest, ExecuteEndsOnTheTwoClosingCommandsAndFinalisesOnce) {
  struct Case {
    std::uint16_t command;
    bool ends;
  };
  for (const Case& c : {Case{CmClose, true}, Case{CmEnd, true}, Case{CmNext, false}}) {
    SCOPED_TRACE(c.command);
    log.clear();
    TestView view("v", log, [&c](TestView& self, Event& event) {
      // CmNext in pass 1 leaves the loop running, so pass 3 has to close it: three passes, with
      // CmClose as the result. CmClose or CmEnd ends the loop in pass 1, and the second condition
      // is not met.
      if (self.passes == 1) AddCommand(event, c.command);
      if (self.passes == 3) AddCommand(event, CmClose);
    });
    const std::uint16_t result = view.Execute();
    EXPECT_EQ(result, c.ends ? c.command : CmClose);
    EXPECT_EQ(view.passes, c.ends ? 1 : 3);
    EXPECT_EQ(log, (std::vector<std::string>{"draw v", "done v"}));
    if (!c.ends) {
      EXPECT_FALSE(HasKind(view.seen[1], EvCommand));  // the next pass dropped it
    }
  }
}

TEST_F(ViewTest, NestedModalViewStartsWithAZeroRecord) {
  machine().ScriptMouseMove(5, 100, 100);
  machine().AdvanceTo(6);
  // Declared outside the callback so that the inner view's records can still be read after both
  // loops have ended.
  std::unique_ptr<TestView> inner;
  TestView outer("outer", log, [&](TestView& self, Event& event) {
    if (self.passes == 1) {
      EXPECT_TRUE(HasKind(event, EvMouse));
      inner = std::make_unique<TestView>("inner", log, [](TestView& in, Event& e) {
        if (in.passes == 2) AddCommand(e, CmClose);
      });
      inner->Execute();
      AddCommand(event, CmClose);
    }
  });
  outer.Execute();
  ASSERT_EQ(inner->seen.size(), 2u);
  EXPECT_FALSE(HasKind(inner->seen[0], EvMouse));  // the outer record's standing mouse kind
  EXPECT_EQ(inner->seen[0].Pressed, 0);
  EXPECT_EQ(log,
            (std::vector<std::string>{"draw outer", "draw inner", "done inner", "done outer"}));
}

TEST_F(ViewTest, GroupDispatchesCurrentFirstAndTabMovesIt) {
  Group group(Rect{0, 0, 640, 480});
  std::vector<std::string> order;
  auto make = [&](const std::string& name) {
    return std::make_unique<TestView>(name, log, [&order, name](TestView&, Event& event) {
      if (HasKind(event, EvKey)) order.push_back(name);
    });
  };
  group.Insert(make("exit"));
  group.Insert(make("info"));
  group.Insert(make("cover"));  // the list reads cover, info, exit; cover is current
  Event tab;
  tab.Kinds = EvKey;
  tab.KeyCode = kKeyTab;
  // Current moves on by one view per Tab and the new one is drawn: info, exit, then cover. The key
  // still reaches the other views, not just the current one.
  group.HandleEvent(tab);
  EXPECT_EQ(order, (std::vector<std::string>{"cover", "info", "exit"}));
  order.clear();
  group.HandleEvent(tab);  // info is current now: it comes first, the rest in list order
  EXPECT_EQ(order, (std::vector<std::string>{"info", "cover", "exit"}));
  group.HandleEvent(tab);  // the last Tab goes from exit round to cover
  EXPECT_EQ(log, (std::vector<std::string>{"draw info", "draw exit", "draw cover"}));

  Event tab_with_mouse = tab;
  tab_with_mouse.Kinds = EvKey | EvMouse;
  group.HandleEvent(tab_with_mouse);
  EXPECT_EQ(log.size(), 3u);  // no move while the mouse kind stands

  log.clear();
  group.Done();
  EXPECT_EQ(log, (std::vector<std::string>{"done cover", "done info", "done exit"}));
  EXPECT_EQ(group.First, nullptr);
}

TEST_F(ViewTest, EmptyGroupTouchesNothing) {
  Group group(Rect{0, 0, 640, 480});
  Event tab;
  tab.Kinds = EvKey;
  tab.KeyCode = kKeyTab;
  // With no members there is no current view for Tab to move from, and CurrentView has to stay
  // null.
  group.HandleEvent(tab);
  EXPECT_EQ(group.CurrentView, nullptr);
}

TEST_F(ViewTest, ClosingTheWindowEndsEveryOpenLoop) {
  machine().ScriptClose(500);
  std::unique_ptr<TestView> inner;
  TestView outer("outer", log, [&](TestView& self, Event&) {
    // Neither callback issues a closing command, so both loops depend on the window close scripted
    // at 500 to end. The guard keeps outer from opening another inner view if it gets a further
    // pass.
    if (self.passes == 1) {
      inner = std::make_unique<TestView>("inner", log, [](TestView&, Event& event) {
        // A view that turns every command into another one of its own still ends.
        if (HasKind(event, EvCommand)) SetCommand(event, CmNext);
      });
      inner->Execute();
    }
  });
  EXPECT_EQ(outer.Execute(), CmClose);
  EXPECT_EQ(log,
            (std::vector<std::string>{"draw outer", "draw inner", "done inner", "done outer"}));
}

}  // namespace
}  // namespace zemrak
