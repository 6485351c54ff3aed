/*
 * Runs the decoder over an animation in memory and copies each frame out of the shared buffer into
 * a picture of its own. The decoder's problems are collected after the loop, before Done is
 * called.
 */
#include "issue_build/flic_animation.h"

#include <algorithm>

#include "flic/flic_decoder.h"
#include "format/byte_reader.h"

namespace zemrak {

FlicDecodeResult DecodeFlicAnimation(std::span<const std::uint8_t> file, std::int64_t offset,
                                     std::int32_t end_offset, std::size_t max_frames) {
  FlicDecodeResult result;
  FlicBytesSource source(file);
  FlicDecoder decoder;
  decoder.Init(source, offset, end_offset);
  result.Header = decoder.Header();
  std::vector<std::uint8_t> buffer(kFlicFrameBufferBytes, 0);
  bool stopped = false;
  while (decoder.NextFrame(buffer)) {
    // The test comes before the frame is stored, so an animation of exactly max_frames passes and
    // only one frame more stops it.
    if (result.Frames.size() >= max_frames) {
      stopped = true;
      break;
    }
    IndexedPictureRecord frame;
    frame.Width = decoder.Width;
    frame.Height = decoder.Height;
    // The indices start four bytes into the buffer and the palette follows right behind them.
    const auto pixels = std::span(buffer).subspan(4, std::size_t{frame.Width} * frame.Height);
    frame.Indices.assign(pixels.begin(), pixels.end());
    std::copy_n(pixels.end(), kPaletteBytes, frame.Palette.begin());
    result.Frames.push_back(std::move(frame));
  }
  for (const FlicProblem& problem : decoder.Problems()) {
    result.Problems.emplace_back(problem.Offset, problem.Message);
  }
  if (stopped) {
    result.Problems.emplace_back(decoder.FrameOffset(),
                                 "more than " + std::to_string(max_frames) + " frames");
  } else {
    result.EndChunkOffset = decoder.EndChunkOffset();
  }
  decoder.Done();
  return result;
}

}  // namespace zemrak
