/*
 * Gathers repairs in the order they are added and renders them as a heading and one line each, as
 * text or as a file.
 */
#include "issue_build/repair_list.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace zemrak {

void RepairList::Add(std::string part, std::string change) {
  items_.push_back({std::move(part), std::move(change)});
}

std::string RepairList::Text() const {
  std::string text =
      "# The data file was damaged: these parts were written with stand-ins, so that the\n"
      "# sources build. The rebuilt issue differs from the damaged file here.\n";
  for (const Repair& r : items_) text += r.Line() + "\n";
  return text;
}

void RepairList::WriteInto(const std::filesystem::path& folder) const {
  // With no repairs a file of that name already in the folder stays as it is.
  if (items_.empty()) return;
  const std::filesystem::path path = folder / kRepairListName;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << Text();
  // Closing flushes the buffer, so the test below also sees a write that fails only now.
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  }
}

}  // namespace zemrak
