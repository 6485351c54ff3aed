// ChartView: a list resource of the issue shown full screen as an animated bar chart. The
// backdrop and a title bar appear, two strips slide in from the left and right edges, then each
// entry shows its label, its number with the unit, and a bar that grows in 60 steps; a thin line
// in each strip blinks with the timer while the chart stays open. Esc or a right click closes it,
// also while the bars still grow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/list_resource.h"
#include "format/rect.h"
#include "framework/view.h"

namespace zemrak {

// Arena position of the converted list background picture while a chart view is open.
extern std::int32_t ChartPicturePos;

// The pause after each of the 20 steps of the strips, and after each of the 60 steps of a bar.
inline constexpr std::uint32_t kStripStepMs = 20;
inline constexpr std::uint32_t kBarStepMs = 10;

// Where entry box `number` (from 1) lies, and how many boxes fit on the screen.
inline constexpr std::int16_t kChartBoxX = 95;
inline constexpr std::uint16_t kChartBoxWidth = 440;
inline constexpr std::uint16_t kChartBoxHeight = 40;
constexpr std::int16_t ChartBoxY(int number) {
  return static_cast<std::int16_t>(140 + 65 * (number - 1));
}
inline constexpr int kChartBoxesShown = 5;

// The bar's length at step k (1 to 60) of an entry of `value`, when the largest is max_value.
std::int32_t ChartBarLength(int step, std::int16_t value, std::int16_t max_value);
// The number and unit of an entry as the box shows them: the colour code of light grey, the
// value right-aligned in four characters, a space, the unit.
std::string ChartNumberText(std::int16_t value, const std::string& unit);

class ChartView : public View {
 public:
  // bounds (0, 0, 640, 480); background is accepted and not used (the view draws over the
  // darkened background itself); list a ListTable number. More entries than the view holds end
  // the program as a damaged data file.
  void Init(const Rect& bounds, std::int32_t background, std::uint16_t list);
  // The screen as it was; the Arena given back from ChartPicturePos on.
  void Done() override;
  // The strips sliding in and the bars growing, entry by entry; runs to its end before the
  // view's loop takes any input.
  void Draw() override;
  void HandleEvent(Event& event) override;

  std::vector<ChartEntry> Entries;  // entries 1 to EntryCount
  std::int16_t EntryCount = 0;
  std::int16_t MaxValue = 0;
  std::int32_t SavedPos = 0;
  std::uint16_t BlinkCounter = 0;
  std::string Title;
  std::int32_t DataPos = 0;

 private:
  // Whether the program is to end while the strips slide in or the bars grow.
  static bool EndingWhileDrawing();
  void DrawStrips();
  void DrawEntries();

  bool open_ = false;
};

}  // namespace zemrak
