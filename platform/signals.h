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

// When the connection to the X server is lost, Xlib calls its I/O error
// handler and then exit(), whose handlers would destroy what other threads
// still use and join threads that never return. Installs `on_lost` as that
// handler where the program has loaded Xlib (SDL loads it with the first
// window); the process ends with status 1 when on_lost returns. False where
// there is no Xlib.
bool on_display_connection_lost(void (*on_lost)());

}  // namespace plat
