/*
 * Passes the question on to TheMachine(), so a machine must be installed first.
 */
#include "machine/ems.h"

#include "machine/machine.h"

namespace zemrak {

bool EmsPresent() { return TheMachine().AudioOutputAvailable(); }

}  // namespace zemrak
