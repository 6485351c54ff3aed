/*
 * One call carries an InfoView from creation to release, then paints the shared background where
 * the panel stood.
 */
#include "animation/info_panel.h"

#include <memory>

#include "articles/info_view.h"
#include "framework/application.h"
#include "storage/picture_buffer.h"

namespace zemrak {

void RunInfoPanel() {
  auto panel = std::make_unique<InfoView>();
  panel->Init();
  panel->Execute();
  panel.reset();
  DrawPicture(TheSharedPictures().BackgroundPos);
}

}  // namespace zemrak
