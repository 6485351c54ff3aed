// The web edition's style sheet and scripts, the same for every issue.
#pragma once

namespace zemrak {

extern const char kEditionCss[];
// Keys and pointer as in the reader, on every page.
extern const char kEditionScript[];
// The search over the index the edition writes (window.ZemrakIndex); ZemrakSearch(query) gives
// the matches, and the search page shows them.
extern const char kSearchScript[];

}  // namespace zemrak
