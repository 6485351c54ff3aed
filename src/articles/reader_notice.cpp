/*
 * Passes one message to the machine's notice, then to standard error.
 */
#include "articles/reader_notice.h"

#include <cstdio>
#include <string>

#include "machine/machine.h"

namespace zemrak {

void TellReader(std::string_view message) {
  TheMachine().ShowNotice(message);
  const std::string line = "zemrak: " + std::string(message) + "\n";
  // Written by length, so percent signs stay literal.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zemrak
