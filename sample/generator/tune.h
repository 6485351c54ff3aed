// The sample issue's background music: a tune of our own in A minor, about 77 seconds long,
// that loops back to its start; its instruments are synthesised here as 8-bit samples.
#pragma once

#include "s3m_writer.h"

namespace zemrak::sample {

S3mModule SampleTune();

}  // namespace zemrak::sample
