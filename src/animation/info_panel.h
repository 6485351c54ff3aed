// The information panel as the cover's items open it: the information item on a click, the cover
// on F1.
#pragma once

namespace zemrak {

// Runs the information panel modally, releases it, then puts the whole cover background back.
void RunInfoPanel();

}  // namespace zemrak
