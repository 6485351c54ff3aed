// Where the reader writes what the user asks it to keep: screenshots (F12) and exported articles
// (F2). Both go into the current folder unless ZEMRAK_SCREENSHOT_DIR or ZEMRAK_EXPORT_DIR names
// another (the menu's starter names the desktop's pictures and documents folders); a named
// folder is made when the first file goes into it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zemrak {

enum class OutputKind { Screenshot, Export };

// The folder named for that kind, or empty for the current folder.
std::filesystem::path OutputFolder(OutputKind kind);

// Makes the folder for that kind where it is named and missing; answers the folder (empty for
// the current one), or nothing and the system's reason in `error` when it cannot be made.
bool PrepareOutputFolder(OutputKind kind, std::filesystem::path& folder, std::string& error);

// The full name of a file written there, as the user's notice names it.
std::string OutputFileFullName(const std::filesystem::path& folder, std::string_view name);

// Writes one line (UTF-8) to standard output at once, for the notice of a file written.
void WriteOutputNotice(std::string_view line);

}  // namespace zemrak
