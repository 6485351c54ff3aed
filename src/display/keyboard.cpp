/*
 * Fetches the machine's next key word and returns it unchanged.
 */
#include "display/keyboard.h"

#include "machine/machine.h"

namespace zemrak {

std::uint16_t ReadKey() { return TheMachine().ReadKeyWord(); }

}  // namespace zemrak
