/*
 * Holds the one machine in a function-local static. InstallMachine must come before TheMachine,
 * and installing another destroys the previous one, ending references to it.
 */
#include "machine/machine.h"

#include <cassert>

namespace zemrak {
namespace {

std::unique_ptr<Machine>& Installed() {
  static std::unique_ptr<Machine> machine;
  return machine;
}

}  // namespace

Machine& TheMachine() {
  assert(Installed() && "no machine installed");
  return *Installed();
}

void InstallMachine(std::unique_ptr<Machine> machine) { Installed() = std::move(machine); }

bool HasMachine() { return static_cast<bool>(Installed()); }

}  // namespace zemrak
