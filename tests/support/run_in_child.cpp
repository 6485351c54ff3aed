/*
 * Carries test failures from one process to another as text. The child gathers them in an array
 * instead of reporting them, writes each failure as file:line: message with a zero byte after it,
 * and exits. The parent reads to the end of the pipe, waits for the child and raises one failure
 * for each piece.
 */
#include "support/run_in_child.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zemrak::test_support {

void RunInChild(void (*checks)()) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      checks();
    }
    std::string report;
    for (int i = 0; i < results.size(); ++i) {
      const ::testing::TestPartResult& r = results.GetTestPartResult(i);
      if (!r.failed()) continue;
      report += std::string(r.file_name() ? r.file_name() : "?") + ":" +
                std::to_string(r.line_number()) + ": " + r.message();
      report += '\0';
    }
    const char* p = report.data();
    // A pipe may take only part of a long report, so what is left is offered again.
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);  // without the exit handlers: no leak check of the system's libraries
  }
  ::close(fds[1]);
  // Read to the end before waiting: a child with more to report than the pipe holds would block in
  // write, and the wait would never return.
  std::string report;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window's process crashed";
  std::size_t start = 0;
  while (start < report.size()) {
    const std::size_t end = report.find('\0', start);
    ADD_FAILURE() << report.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace zemrak::test_support
