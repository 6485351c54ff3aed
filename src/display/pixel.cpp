/*
 * Checks a new image size against the capacity before writing the header.
 */
#include "display/pixel.h"

#include "runtime/program_exit.h"

namespace zemrak {

void ImageBlock::SetSize(std::uint16_t width, std::uint16_t height) {
  if (!Fits(width, height)) FailDamagedDataFile();
  width_ = width;
  height_ = height;
}

}  // namespace zemrak
