/*
 * Brings the program up, keeps its top-level loop going and takes everything down. Init must come
 * first, since Draw and Run use the picture positions it stores.
 */
#include "framework/application.h"

#include "display/cursor.h"
#include "display/mouse.h"
#include "display/screen.h"
#include "runtime/cp866.h"
#include "runtime/program_exit.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "storage/picture_buffer.h"

namespace zemrak {

SharedPictures& TheSharedPictures() {
  static SharedPictures pictures;
  return pictures;
}

std::string NotEnoughMemoryLine() {
  return Cp866("ОШИБКА: Не хватает XMS-памяти. Нужно ") + std::to_string(kArenaKb) + Cp866("Кб");
}

void Application::Init() {
  ResetEventSource();
  ResetCursor();
  // The answer is kept until the memory check is over, so if both fail the memory message is the
  // one reported.
  const bool vesa_present = VesaPresent();
  Arena().Init(kArenaKb);
  if (Arena().Failed()) {
    Arena().Done();
    throw ProgramExit::Foreseen(NotEnoughMemoryLine(), kStartFailureExitCode);
  }
  if (!vesa_present || !SetVideoMode(kHiColorMode)) {
    Arena().Done();
    throw ProgramExit::Foreseen(ScreenFailureLine(), kStartFailureExitCode);
  }
  screen_open_ = true;
  MouseStart();
  ReadDataFileHeader();
  const DataFileHeader& header = TheDataFileHeader();
  SharedPictures& pictures = TheSharedPictures();
  pictures.BackgroundPos = LoadPicture(header.BackgroundPicture);
  // Derived from the background's position, so that picture has to be loaded first.
  pictures.DimBackgroundPos = DerivePicture(pictures.BackgroundPos);
  pictures.ArticleBackdropPos = LoadPicture(header.ArticleBackdrop);
}

void Application::Draw() {
  DrawPicture(TheSharedPictures().BackgroundPos);
  for (View* view = First; view != nullptr; view = view->Next) view->Draw();
}

void Application::Run() {
  Draw();
  // CmEnd only re-enters the loop, without another Draw.
  while (Execute() != CmClose) {
  }
}

void Application::Done() {
  MouseStop();
  if (screen_open_) {
    TextMode();
    screen_open_ = false;
  }
  // The views go before the Arena, because their Done may still give back pictures held there.
  Group::Done();
  Arena().Done();
}

}  // namespace zemrak
