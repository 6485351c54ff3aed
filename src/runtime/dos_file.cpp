/*
 * Wraps a POSIX file descriptor and turns system failures into run-time error numbers. Open,
 * TryOpen and Create share one opening routine, while CreateNew opens by itself because it must
 * tell an existing name from other failures. The transfer calls first require an open descriptor,
 * then loop until the whole buffer is done or the file ends. The descriptor is -1 whenever nothing
 * is open, and the last name is kept for the error reports.
 */
#include "runtime/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "runtime/program_exit.h"

namespace zemrak {
namespace {

// Read at the moment of opening: a change affects later calls of Open and TryOpen, not files
// already open. Create and CreateNew ignore it.
FileOpenMode g_open_mode = FileOpenMode::ReadWrite;

// Errors without a case of their own, such as too many open files, are reported as access denied.
RunTimeError OpenErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return RunTimeError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return RunTimeError::PathNotFound;
    default:
      return RunTimeError::AccessDenied;
  }
}

}  // namespace

void SetFileOpenMode(FileOpenMode mode) { g_open_mode = mode; }
FileOpenMode GetFileOpenMode() { return g_open_mode; }

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// this object.
DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

int DosFile::OpenWithFlags(const std::string& name, int flags) {
  // The previous file is closed before the new one is tried, so after a failure the object has no
  // file open. The name is stored even then, and a later RequireOpen reports it.
  Close();
  name_ = name;
  const int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return static_cast<int>(OpenErrorFromErrno(errno));
  // The old system could not open a directory as a file.
  struct stat info {};
  // Opening a directory for reading succeeds on POSIX, so the type has to be checked afterwards.
  // fd_ is set only once this has passed.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return static_cast<int>(RunTimeError::AccessDenied);
  }
  fd_ = fd;
  return 0;
}

int DosFile::TryOpen(const std::string& name) {
  return OpenWithFlags(name, g_open_mode == FileOpenMode::ReadOnly ? O_RDONLY : O_RDWR);
}

void DosFile::Open(const std::string& name) {
  if (const int error = TryOpen(name); error != 0) {
    throw ProgramExit::RunTime(static_cast<RunTimeError>(error), name);
  }
}

void DosFile::Create(const std::string& name) {
  // Write-only: a Read on a file made this way fails with the disk read error.
  if (const int error = OpenWithFlags(name, O_WRONLY | O_CREAT | O_TRUNC); error != 0) {
    throw ProgramExit::RunTime(static_cast<RunTimeError>(error), name);
  }
}

bool DosFile::CreateNew(const std::string& name) {
  Close();
  name_ = name;
  // O_EXCL makes the test for the name and the creation one step, so no other process can slip a
  // file in between.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw ProgramExit::RunTime(OpenErrorFromErrno(errno), name);
  }
  fd_ = fd;
  return true;
}

void DosFile::RequireOpen() const {
  if (fd_ < 0) throw ProgramExit::RunTime(RunTimeError::FileNotOpen, name_);
}

std::size_t DosFile::ReadSome(std::span<std::uint8_t> buffer) {
  RequireOpen();
  std::size_t total = 0;
  // One read may deliver less than asked, so it is repeated until the buffer is full or 0 marks
  // the end of the file. An interrupted call is simply retried.
  while (total < buffer.size()) {
    const ssize_t got = ::read(fd_, buffer.data() + total, buffer.size() - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ProgramExit::RunTime(RunTimeError::DiskReadError, name_);
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

void DosFile::Read(std::span<std::uint8_t> buffer) {
  if (ReadSome(buffer) != buffer.size()) {
    throw ProgramExit::RunTime(RunTimeError::DiskReadError, name_);
  }
}

void DosFile::Write(std::span<const std::uint8_t> data) {
  RequireOpen();
  std::size_t total = 0;
  while (total < data.size()) {
    const ssize_t put = ::write(fd_, data.data() + total, data.size() - total);
    if (put < 0 && errno == EINTR) continue;
    // A write that accepts nothing counts as a failure too; otherwise the loop would never
    // advance.
    if (put <= 0) throw ProgramExit::RunTime(RunTimeError::DiskWriteError, name_);
    total += static_cast<std::size_t>(put);
  }
}

void DosFile::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void DosFile::Seek(std::int64_t position) {
  RequireOpen();
  if (position < 0 || ::lseek(fd_, position, SEEK_SET) < 0) {
    throw ProgramExit::RunTime(RunTimeError::DiskReadError, name_);
  }
}

std::int64_t DosFile::Size() {
  RequireOpen();
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw ProgramExit::RunTime(RunTimeError::DiskReadError, name_);
  return info.st_size;
}

void DosFile::Close() {
  // Resetting fd_ makes a second Close harmless and keeps the destructor from closing a number the
  // system may have given to another file.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace zemrak
