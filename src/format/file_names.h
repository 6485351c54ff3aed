// The names of the files, opened by these relative names in the current folder.
#pragma once

namespace zemrak {

inline constexpr char kDataFileName[] = "zemrak6.dat";
inline constexpr char kMusicFileName[] = "zemrak6.s3m";

}  // namespace zemrak
