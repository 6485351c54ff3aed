#include "sdl/quit_signals.h"

#include <csignal>

namespace zemrak {
namespace {

volatile std::sig_atomic_t quit_signal = 0;
struct sigaction previous_sigint;
struct sigaction previous_sigterm;
int installed = 0;

extern "C" void OnQuitSignal(int) { quit_signal = 1; }

}  // namespace

QuitSignals::QuitSignals() {
  if (installed++ != 0) return;
  quit_signal = 0;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a wait in progress ends, and the loop sees the request
  sigaction(SIGINT, &action, &previous_sigint);
  sigaction(SIGTERM, &action, &previous_sigterm);
}

QuitSignals::~QuitSignals() {
  if (--installed != 0) return;
  sigaction(SIGINT, &previous_sigint, nullptr);
  sigaction(SIGTERM, &previous_sigterm, nullptr);
}

bool QuitSignals::Raised() const { return quit_signal != 0; }

}  // namespace zemrak
