// File access in the manner of the old run time: files are opened by relative name in the current
// directory, and a failed open, read, seek or write ends the program with a run-time error report
// (ProgramExit) whose number is the exit code. TryOpen is the one way to test for a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zemrak {

enum class FileOpenMode { ReadOnly, ReadWrite };

// The program-wide mode in which Open opens existing files; the entry sets read-only first.
void SetFileOpenMode(FileOpenMode mode);
FileOpenMode GetFileOpenMode();

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Opens an existing file in the program-wide mode; a failure ends the program.
  void Open(const std::string& name);
  // Opens like Open but reports a failure as its run-time error number instead (0: success).
  int TryOpen(const std::string& name);
  // Creates the file, or empties an existing one, for writing; a failure ends the program.
  void Create(const std::string& name);
  // Creates the file for writing only if nothing of that name exists (never replacing a file
  // that appears meanwhile); false when something does. Any other failure ends the program.
  bool CreateNew(const std::string& name);

  // Reads exactly buffer.size() bytes; a file too short or a medium error ends the program
  // (disk read error).
  void Read(std::span<std::uint8_t> buffer);
  // Reads up to buffer.size() bytes and returns how many it got: fewer, or 0, at the end of the
  // file. A medium error ends the program.
  std::size_t ReadSome(std::span<std::uint8_t> buffer);
  void Write(std::span<const std::uint8_t> data);
  void Write(std::string_view text);

  // Moves to a byte position; a position past the end is allowed (reads there deliver nothing).
  void Seek(std::int64_t position);
  std::int64_t Size();
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }

 private:
  int OpenWithFlags(const std::string& name, int flags);
  void RequireOpen() const;

  int fd_ = -1;
  std::string name_;
};

}  // namespace zemrak
