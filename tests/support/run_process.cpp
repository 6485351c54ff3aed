/*
 * Runs a program as a child with its standard streams on pipes and gathers what it writes and how
 * it ended. Spawn forks and executes, Collect polls the pipes until both outputs close or time
 * runs out, and ExitCodeOf reaps the child. RunProcess does all three in one call, while
 * StartedProcess splits them between its constructor and Finish. Collect comes before ExitCodeOf
 * because a child blocked on a full output pipe cannot exit.
 */
#include "support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace zemrak::test_support {

std::string ToolPath(const std::string& name) { return std::string(ZEMRAK_TOOLS_DIR) + "/" + name; }
namespace {

// In each pair, [0] is the read end and [1] the write end.
struct Pipes {
  int in[2], out[2], err[2];
};

pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::filesystem::path& folder, const std::vector<std::string>& environment,
            std::uint64_t memory_limit_bytes, Pipes& pipes) {
  if (pipe(pipes.in) || pipe(pipes.out) || pipe(pipes.err)) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(pipes.in[0], 0);
    dup2(pipes.out[1], 1);
    dup2(pipes.err[1], 2);
    // The originals go once they are duplicated: a child still holding in[1] would keep its own
    // standard input from ever reaching its end.
    for (int fd :
         {pipes.in[0], pipes.in[1], pipes.out[0], pipes.out[1], pipes.err[0], pipes.err[1]}) {
      close(fd);
    }
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    if (memory_limit_bytes != 0) {
      const rlimit limit{memory_limit_bytes, memory_limit_bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // No PATH search is made, and execv returns only on failure; 127 then tells that apart from
    // the 126 of a bad folder or memory limit.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held out[1] or err[1], its reads would not see the end of the output.
  close(pipes.in[0]);
  close(pipes.out[1]);
  close(pipes.err[1]);
  // Writing to a child that has closed its input then fails with an error, which Collect handles,
  // instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  return pid;
}

// Feeds `input` and collects both outputs until the program closes them; answers false when
// `timeout_ms` (when not negative) ran out first.
bool Collect(int in_fd, int out_fd, int err_fd, const std::string& input, ProcessResult& result,
             int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::size_t written = 0;
  if (in_fd >= 0 && input.empty()) {
    close(in_fd);
    in_fd = -1;
  } else if (in_fd >= 0) {
    // A blocking write of a long input could wait for a child that is itself waiting for its
    // output to be read.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  char buffer[65536];
  while (out_open || err_open) {
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      wait_ms = static_cast<int>(left.count());
    }
    // poll skips negative descriptors, so a closed stream just drops out.
    pollfd fds[3] = {{out_open ? out_fd : -1, POLLIN, 0},
                     {err_open ? err_fd : -1, POLLIN, 0},
                     {in_fd, POLLOUT, 0}};
    // An interrupted poll starts over, with the wait worked out afresh from the same deadline.
    if (poll(fds, 3, wait_ms) < 0) continue;
    if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
      const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    for (int i = 0; i < 2; ++i) {
      // A hangup can come with bytes still in the pipe; only a read that gives none marks the
      // stream closed.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        } else {
          (i == 0 ? out_open : err_open) = false;
        }
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_fd);
  close(err_fd);
  return !out_open && !err_open;
}

int ExitCodeOf(pid_t pid, bool kill_first) {
  if (kill_first) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, const std::string& input,
                         const std::vector<std::string>& environment,
                         std::uint64_t memory_limit_bytes) {
  Pipes pipes;
  const pid_t pid = Spawn(program, arguments, folder, environment, memory_limit_bytes, pipes);
  ProcessResult result;
  Collect(pipes.in[1], pipes.out[0], pipes.err[0], input, result, -1);
  result.exit_code = ExitCodeOf(pid, false);
  return result;
}

StartedProcess::StartedProcess(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder,
                               const std::vector<std::string>& environment) {
  Pipes pipes;
  pid_ = Spawn(program, arguments, folder, environment, 0, pipes);
  close(pipes.in[1]);
  out_ = pipes.out[0];
  err_ = pipes.err[0];
}

StartedProcess::~StartedProcess() {
  // With a timeout of 0, Collect gives up on its first pass, so the process is killed and reaped
  // without waiting.
  if (!finished_) Finish(0);
}

ProcessResult StartedProcess::Finish(int timeout_ms) {
  ProcessResult result;
  if (finished_) return result;
  // A second call returns an empty result with exit code -1 and leaves the closed descriptors and
  // the reaped process alone.
  finished_ = true;
  const bool ended = Collect(-1, out_, err_, "", result, timeout_ms);
  result.exit_code = ExitCodeOf(pid_, !ended);
  // The process may have exited by itself between the timeout and the kill; it counts as timed out
  // all the same.
  if (!ended) result.exit_code = -1;
  return result;
}

}  // namespace zemrak::test_support
