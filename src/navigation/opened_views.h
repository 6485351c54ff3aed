// The full-screen views a contents list opens over the darkened background: an article and the
// chart of a list resource. Each runs modally and restores the screen under it when it closes.
#pragma once

#include <cstdint>

namespace zemrak {

// The article of an entry of section `section`; one the Arena has no room for opens nothing, and
// the reader is told so (in the window's title and on standard error).
void RunArticleView(std::uint16_t article, std::uint16_t section);
void RunChartView(std::uint16_t list);

}  // namespace zemrak
