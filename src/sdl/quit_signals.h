// SIGINT and SIGTERM as a request to end the program, asked for at the machine's next poll. While
// at least one QuitSignals lives, both signals only set the request (a wait in progress ends, it
// is not restarted); the handlers that were there before come back when the last one goes.
#pragma once

namespace zemrak {

class QuitSignals {
 public:
  QuitSignals();  // the first one starts without a request
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Whether SIGINT or SIGTERM arrived since the first of them was made.
  bool Raised() const;
};

}  // namespace zemrak
