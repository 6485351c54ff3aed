/*
 * The stream is built on the first call and shared by all callers.
 */
#include "storage/arena.h"

namespace zemrak {

XmsStream& Arena() {
  static XmsStream arena;
  return arena;
}

}  // namespace zemrak
