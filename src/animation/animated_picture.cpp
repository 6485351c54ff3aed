#include "animation/animated_picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "flic/flic_decoder.h"
#include "display/image_primitives.h"
#include "display/screen_primitives.h"
#include "format/flic_records.h"
#include "framework/application.h"
#include "machine/machine.h"
#include "storage/arena.h"
#include "storage/picture_buffer.h"

namespace zemrak {
namespace {

// 200 x 160 x 2 = 64,000 bytes; with the 4-byte size header a frame fills 64,004 of a record's
// 64,778 bytes.
constexpr std::size_t kFramePixelBytes =
    std::size_t{kAnimatedFrameWidth} * kAnimatedFrameHeight * 2;
static_assert(4 + kFramePixelBytes <= kAnimatedFrameBytes);

}  // namespace

void AnimatedPicture::Init(const std::string& file_name, const Rect& bounds, std::int32_t offset,
                           std::int32_t end_offset) {
  Bounds = bounds;
  composed_frame_pos_ = -1;
  Current = 1;
  FrameCount = 0;
  FramePos.fill(0);
  std::vector<std::uint8_t> indexed(kAnimatedFrameBytes, 0);
  std::vector<std::uint8_t> stored(kAnimatedFrameBytes, 0);
  ImageBlock converted(kAnimatedFrameWidth * kAnimatedFrameHeight);
  FlicDecoder decoder;
  decoder.Init(file_name, offset, end_offset);
  while (FrameCount < kMaxAnimatedFrames && decoder.NextFrame(indexed)) {
    // A frame the Arena cannot hold would be lost on the way in; the item keeps the ones before.
    if (Arena().GetSize() > kArenaBytes - kAnimatedFrameBytes) break;
    const auto picture = IndexedPicture::Parse(indexed);
    SetImageSize(kAnimatedFrameWidth, kAnimatedFrameHeight, converted);
    ClearPixels(converted.Pixels(), converted.PixelCount());
    // Cropped at the top left, not scaled; a smaller frame leaves the rest transparent.
    if (picture) {
      ConvertIndexedRegion(0, 0, 0, 0, kAnimatedFrameWidth, kAnimatedFrameHeight, *picture,
                           converted);
    }
    stored[0] = kAnimatedFrameWidth & 0xFF;
    stored[1] = kAnimatedFrameWidth >> 8;
    stored[2] = kAnimatedFrameHeight & 0xFF;
    stored[3] = kAnimatedFrameHeight >> 8;
    std::memcpy(stored.data() + 4, converted.Pixels(), kFramePixelBytes);
    FramePos[FrameCount] = Arena().GetSize();
    Arena().Seek(FramePos[FrameCount]);
    Arena().Write(stored);
    ++FrameCount;
  }
  decoder.Done();
}

void AnimatedPicture::Done() {
  if (FrameCount > 0) CutArenaBack(FramePos[0]);
  FrameCount = 0;
  composed_frame_pos_ = -1;
  View::Done();
}

void AnimatedPicture::Draw() {
  if (FrameCount == 0) return;
  const std::uint16_t shown = std::clamp<std::uint16_t>(Current, 1, FrameCount);
  const Point at{Bounds.ax, Bounds.ay};
  // The background and the frames stay where they are in the Arena while the item lives, so the
  // same frame at the same place composes the same picture.
  if (composed_frame_pos_ != FramePos[shown - 1] || !(composed_at_ == at)) {
    ExtractRegion(TheSharedPictures().BackgroundPos,
                  Rect{at.x, at.y, static_cast<std::int16_t>(at.x + kAnimatedFrameWidth),
                       static_cast<std::int16_t>(at.y + kAnimatedFrameHeight)},
                  background_);
    // The frame's pixels straight from its record (their 4 bytes of size before them); a frame
    // that cannot be read shows as transparent.
    SetImageSize(kAnimatedFrameWidth, kAnimatedFrameHeight, frame_);
    Arena().Seek(FramePos[shown - 1] + 4);
    Arena().Read({reinterpret_cast<std::uint8_t*>(frame_.Pixels()), kFramePixelBytes});
    if (!Arena().Ok || Arena().Failed()) ClearPixels(frame_.Pixels(), frame_.PixelCount());
    OverlayImage(frame_, background_);
    composed_frame_pos_ = FramePos[shown - 1];
    composed_at_ = at;
  }
  // The part of the area on the screen; what lies beyond its edges is never shown.
  const int visible_w = std::clamp(kScreenWidth - at.x, 0, int{kAnimatedFrameWidth});
  const int visible_h = std::clamp(kScreenHeight - at.y, 0, int{kAnimatedFrameHeight});
  const bool same = ScreenShowsImage(at.x, at.y, background_, visible_w, visible_h);
  if (!same) PutImage(at.x, at.y, background_);
}

bool AnimatedPicture::Inside(Point where) const {
  return Bounds.ax <= where.x && where.x <= Bounds.bx && Bounds.ay <= where.y &&
         where.y <= Bounds.by;
}

void AnimatedPicture::Wait(std::uint32_t ms) { TheMachine().Delay(ms); }

}  // namespace zemrak
