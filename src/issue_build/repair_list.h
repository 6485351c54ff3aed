// What a tool changed to write a damaged data file's contents out in a form that builds or shows:
// each repair names the part and says what stands in for what could not be taken as it was. The
// list goes into a file beside what was written and, line by line, onto standard error.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zemrak {

// The file beside the written sources that lists the repairs.
inline constexpr char kRepairListName[] = "repairs.txt";

struct Repair {
  std::string Part;    // "cover entry 2 picture", "article 7"
  std::string Change;  // "its stream is damaged; a transparent 1 x 1 picture stands in"

  // "PART: CHANGE", the form of the file's lines and of the messages.
  std::string Line() const { return Part + ": " + Change; }
};

class RepairList {
 public:
  void Add(std::string part, std::string change);
  const std::vector<Repair>& Items() const { return items_; }
  bool Empty() const { return items_.empty(); }

  // The file's text: a heading, then one line a repair.
  std::string Text() const;
  // Writes kRepairListName into `folder` when there is anything to list; throws
  // std::runtime_error in the tools' words when it cannot be written.
  void WriteInto(const std::filesystem::path& folder) const;

 private:
  std::vector<Repair> items_;
};

}  // namespace zemrak
