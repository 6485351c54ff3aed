// The full-screen views a contents list opens over the darkened background: an article and the
// chart of a list resource. Each runs modally and restores the screen under it when it closes.
#pragma once

#include <cstdint>

namespace zemrak {

void RunArticleView(std::uint16_t article);
void RunChartView(std::uint16_t list);

}  // namespace zemrak
