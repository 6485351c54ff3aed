// The title screen: one full-screen picture, shown once at start until the reader presses a key
// or releases the left button.
#pragma once

#include <cstdint>

#include "framework/view.h"

namespace zemrak {

class TitleView : public View {
 public:
  // Loads the data file's title picture into the Arena.
  void Init();
  void Draw() override;
  // Any key, or a release of the left button, closes the title screen.
  void HandleEvent(Event& event) override;
  // Gives the picture's Arena space back.
  void Done() override;

  std::int32_t PicturePos = 0;
};

}  // namespace zemrak
