// A short notice to the reader that leaves the screen as it is: in the window's title for a few
// seconds (the headless machine records it), and one line on standard error.
#pragma once

#include <string_view>

namespace zemrak {

void TellReader(std::string_view message);

}  // namespace zemrak
