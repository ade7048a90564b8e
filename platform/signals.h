// Termination signals (SIGTERM, SIGINT, SIGHUP) taken on a thread of the
// player's own: the signal handler only writes the signal's number to a pipe,
// and the watching thread calls the player's function for each one, where it
// may lock, wait and close files as on a normal quit.
#pragma once

#include <functional>

namespace plat {

// Installs the handlers and starts the watching thread; false when the pipe,
// the thread or a handler cannot be made. Call once, early in main. The
// handler may run on any thread; on_signal runs only on the watching thread.
bool watch_termination_signals(std::function<void(int signal)> on_signal);

// Signals taken so far (counted by the handler itself, so that a function
// still busy with the first one sees a second).
int termination_signal_count();

// The handlers go back to the defaults; the watching thread ends.
void stop_watching_termination_signals();

}  // namespace plat
