/*
 * Init puts the picture into the Arena and keeps its position, Draw paints from that position, and
 * Done cuts the Arena back to it, so anything added above the picture goes too.
 */
#include "shell/title_view.h"

#include "storage/arena.h"
#include "storage/data_file.h"
#include "storage/picture_buffer.h"

namespace zemrak {

void TitleView::Init() { PicturePos = LoadPicture(TheDataFileHeader().TitlePicture); }

void TitleView::Draw() { DrawPicture(PicturePos); }

void TitleView::HandleEvent(Event& event) {
  if (HasKind(event, EvKey)) AddCommand(event, CmClose);
  if (HasKind(event, EvMouse) && event.Released == kLeftButton) AddCommand(event, CmClose);
}

void TitleView::Done() { CutArenaBack(PicturePos); }

}  // namespace zemrak
