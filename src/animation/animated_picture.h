// AnimatedPicture: the common part of the cover's two animated items. At creation it decodes its
// FLIC animation from the data file, converts every frame once to a 200 x 160 hi-colour picture
// and keeps the frames in the Arena; drawing lays the current frame over the cover background,
// its 0 pixels transparent. HoverAnimation and LoopAnimation differ only in their HandleEvent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/pixel.h"
#include "format/arena_model.h"
#include "framework/view.h"

namespace zemrak {

inline constexpr std::uint16_t kAnimatedFrameWidth = 200;
inline constexpr std::uint16_t kAnimatedFrameHeight = 160;
// A stored frame takes kAnimatedFrameBytes (format/arena_model.h).
inline constexpr std::uint16_t kMaxAnimatedFrames = 100;

class AnimatedPicture : public View {
 public:
  // Decodes the animation at `offset` of the named data file (ending at a non-frame chunk that
  // reaches `end_offset`) and appends its frames to the Arena. Only the first 100 frames are
  // kept, and only as many as the Arena holds.
  void Init(const std::string& file_name, const Rect& bounds, std::int32_t offset,
            std::int32_t end_offset);
  // Releases the frames (and everything added to the Arena after them); with no frame, nothing.
  void Done() override;
  // Shows frame Current (the last frame in place of one the animation does not have) in the
  // 200 x 160 area at Bounds.A, over the cover background. A draw that would leave the screen as
  // it is changes nothing on it. With no frame it draws nothing.
  void Draw() override;

  // Frame shown, 1 to FrameCount (it may name a frame beyond FrameCount, which shows the last).
  std::uint16_t Current = 1;
  std::uint16_t FrameCount = 0;
  // Arena position of frame i at index i - 1.
  std::array<std::int32_t, kMaxAnimatedFrames> FramePos{};

 protected:
  // The mouse test: both ends of Bounds count as inside.
  bool Inside(Point where) const;
  // The run time's millisecond wait, which paces the animations.
  static void Wait(std::uint32_t ms);

 private:
  // The frame laid over the background as last drawn, and which frame at which place it is (a
  // draw of the same frame at the same place lays it anew only when the screen no longer shows
  // it); -1: none.
  ImageBlock background_{kAnimatedFrameWidth * kAnimatedFrameHeight};
  std::int32_t composed_frame_pos_ = -1;
  Point composed_at_{};
  ImageBlock frame_{kAnimatedFrameWidth * kAnimatedFrameHeight};
};

}  // namespace zemrak
