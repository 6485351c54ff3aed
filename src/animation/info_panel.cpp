#include "animation/info_panel.h"

#include "framework/application.h"
#include "storage/picture_buffer.h"

namespace zemrak {

void RunInfoPanel() {
  // The panel itself comes with the article views.
  DrawPicture(TheSharedPictures().BackgroundPos);
}

}  // namespace zemrak
