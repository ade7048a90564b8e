#include "platform/signals.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace plat {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
// The handler's copy of the write end, and how many handlers are inside it:
// the stop takes the end away first and closes it only when no handler can
// still write to it (a closed number may come back as another file).
std::atomic<int> g_write_end{-1};
std::atomic<int> g_in_handler{0};
std::thread g_watcher;
std::atomic<int> g_count{0};  // lock-free: safe in a handler
static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe: one byte to the pipe, errno kept.
extern "C" void on_termination_signal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  g_count.fetch_add(1);
  g_in_handler.fetch_add(1);
  const int fd = g_write_end.load();
  if (fd >= 0) {
    ssize_t n = write(fd, &byte, 1);
    (void)n;
  }
  g_in_handler.fetch_sub(1);
  errno = saved;
}

void watch(std::function<void(int)> on_signal) {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;  // closed, or the stop byte
    on_signal(byte);
  }
}

}  // namespace

bool watch_termination_signals(std::function<void(int signal)> on_signal) {
  if (g_pipe[0] >= 0 || !on_signal) return false;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  g_write_end.store(g_pipe[1]);
  g_watcher = std::thread(watch, std::move(on_signal));
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  bool ok = true;
  for (int s : kSignals) ok = sigaction(s, &action, nullptr) == 0 && ok;
  return ok;
}

int termination_signal_count() { return g_count.load(); }

void stop_watching_termination_signals() {
  if (g_pipe[0] < 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaction(s, &action, nullptr);
  g_write_end.store(-1);
  // A handler on another thread that read the end before the store is done
  // within a write of one byte.
  while (g_in_handler.load() != 0) std::this_thread::yield();
  const unsigned char stop = 0;
  ssize_t n = write(g_pipe[1], &stop, 1);
  (void)n;
  // The watching thread may be the caller (a signal that ends the run).
  if (g_watcher.joinable()) {
    if (g_watcher.get_id() == std::this_thread::get_id()) g_watcher.detach();
    else g_watcher.join();
  }
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

namespace {
void (*g_on_display_lost)() = nullptr;

// Xlib's handler type, int (*)(Display*), with the display left opaque.
extern "C" int display_io_error(void*) {
  if (g_on_display_lost) g_on_display_lost();
  _exit(1);
}
}  // namespace

bool on_display_connection_lost(void (*on_lost)()) {
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  // SDL opens Xlib without making its names global: found through its own
  // handle (which RTLD_NOLOAD only takes when it is loaded already).
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return false;
  const auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"));
  if (set) {
    g_on_display_lost = on_lost;
    set(&display_io_error);
  }
  dlclose(x11);  // the reference this call took: SDL keeps its own
  return set != nullptr;
}

}  // namespace plat
