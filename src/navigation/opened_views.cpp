#include "navigation/opened_views.h"

namespace zemrak {

// The views themselves come with the article views.
void RunArticleView(std::uint16_t) {}
void RunChartView(std::uint16_t) {}

}  // namespace zemrak
