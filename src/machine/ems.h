// Presence of expanded memory, which the issue asks for before it plays music. On this machine it
// stands for an audio output the music could be played through.
#pragma once

namespace zemrak {

// True when the machine can open an audio output.
bool EmsPresent();

}  // namespace zemrak
