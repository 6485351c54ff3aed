// A fresh folder for one test, made the current directory while the test runs, since the program
// opens its files by relative name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zemrak::test_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes a file in the folder.
  void Write(const std::string& name, std::span<const std::uint8_t> bytes) const;
  void Write(const std::string& name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

}  // namespace zemrak::test_support
