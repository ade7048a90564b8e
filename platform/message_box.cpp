#include "platform/message_box.h"

#include <SDL.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {
namespace {
std::atomic<int> g_headless{-1};  // -1: decide from the environment
}

bool is_headless() {
  int h = g_headless.load();
  if (h >= 0) return h != 0;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(display && *display) && !(wayland && *wayland);
}

void set_headless(bool headless) { g_headless.store(headless ? 1 : 0); }

std::string expand_tabs(const std::string& text) {
  if (text.find('\t') == std::string::npos) return text;
  std::string out;
  size_t column = 0;
  for (char c : text) {
    if (c == '\t') {
      const size_t spaces = 8 - column % 8;
      out.append(spaces, ' ');
      column += spaces;
      continue;
    }
    out += c;
    // A column is a character: UTF-8 continuation bytes do not move it.
    if (c == '\n') column = 0;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
  }
  return out;
}

namespace {

void log_box(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

// SDL shows an X11 box from a child it forks, which holds the display
// connection (and with it the main window) for as long as it lives. A child
// must not outlive the player: it gets the default action back for the
// termination signals (it inherits our handlers, which only write to the
// signal pipe) and is killed when the thread that forked it ends, which a
// player ended by a signal does. Registered before the first box; fork
// runs these in any fork of the process (posix_spawn does not).
pid_t g_forking_pid = 0;

extern "C" void before_fork() { g_forking_pid = getpid(); }

extern "C" void in_forked_child() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigset_t unblock;
  sigemptyset(&unblock);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    sigaction(s, &action, nullptr);
    sigaddset(&unblock, s);
  }
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != g_forking_pid) _exit(1);  // the player ended before the line above
}

void end_forked_children_with_the_player() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(before_fork, nullptr, in_forked_child); });
}

// The window system's box when the program has loaded it (the player has);
// a program without a window (the renderer) links none of it and logs.
using ShowBox = int (*)(Uint32 flags, const char* title, const char* message, SDL_Window* window);
ShowBox window_system_box() {
  static const ShowBox show = reinterpret_cast<ShowBox>(dlsym(RTLD_DEFAULT, "SDL_ShowSimpleMessageBox"));
  return show;
}

// The text goes to standard error too, so that it stays to be read (and
// reaches a log) after the box is closed.
void present_default(const std::string& text, const std::string& caption, MessageKind kind) {
  log_box(text, caption);
  ShowBox show = is_headless() ? nullptr : window_system_box();
  if (show) {
    end_forked_children_with_the_player();
    Uint32 flags = kind == MessageKind::Error     ? SDL_MESSAGEBOX_ERROR
                   : kind == MessageKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    show(flags, caption.c_str(), expand_tabs(text).c_str(), nullptr);
  }
}

// A box asked for on another thread, until the window's thread closes it.
struct QueuedBox {
  std::string text, caption;
  MessageKind kind;
  bool done = false;
  bool owned = false;  // posted without a waiting thread: the queue deletes it
};

struct BoxQueue {
  std::mutex mutex;
  std::condition_variable closed;
  bool registered = false;
  std::thread::id ui_thread;
  MessageBoxPoster post;
  MessageBoxPresenter presenter;
  std::deque<QueuedBox*> waiting;
};

// The queue is made on first use and kept while any thread uses it, so that
// threads still asking at exit find it. Once no thread uses it, the end of
// the program, or the unloading of a shared library holding a copy of this
// file (the command hub's), deletes it.
BoxQueue* g_queue = nullptr;
int g_queue_users = 0;
std::mutex g_queue_guard;  // guards both; its destructor does nothing

// A use of the queue, from the start of a call to its end.
class QueueUse {
 public:
  QueueUse() {
    std::lock_guard lock(g_queue_guard);
    if (!g_queue) g_queue = new BoxQueue;
    ++g_queue_users;
    queue_ = g_queue;
  }
  ~QueueUse() {
    std::lock_guard lock(g_queue_guard);
    --g_queue_users;
  }
  QueueUse(const QueueUse&) = delete;
  QueueUse& operator=(const QueueUse&) = delete;
  BoxQueue& get() const { return *queue_; }

 private:
  BoxQueue* queue_;
};

struct QueueRelease {
  ~QueueRelease() {
    std::lock_guard lock(g_queue_guard);
    // Kept while a window's thread is registered or a posted box waits for
    // it (the posted function may still run).
    if (!g_queue || g_queue_users > 0 || g_queue->registered || !g_queue->waiting.empty()) return;
    delete g_queue;
    g_queue = nullptr;
  }
} g_queue_release;

// The process's first thread (its id is the process id).
bool on_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

void present(BoxQueue& q, const std::string& text, const std::string& caption, MessageKind kind) {
  MessageBoxPresenter presenter;
  {
    std::lock_guard lock(q.mutex);
    presenter = q.presenter;
  }
  if (presenter) presenter(text, caption, kind);
  else present_default(text, caption, kind);
}

}  // namespace

namespace {

// Shows the box on the window's thread, or logs it when there is no window
// to queue it to; otherwise queues it and posts its showing (the lock is
// then held again). False when it was queued.
bool show_or_queue(BoxQueue& q, std::unique_lock<std::mutex>& lock, QueuedBox* box) {
  const bool here = q.registered ? std::this_thread::get_id() == q.ui_thread : on_main_thread();
  if (here || !q.registered || is_headless()) {
    lock.unlock();
    if (here) present(q, box->text, box->caption, box->kind);
    else log_box(box->text, box->caption);
    return true;
  }
  q.waiting.push_back(box);
  MessageBoxPoster post = q.post;
  lock.unlock();
  post([] { show_queued_message_boxes(); });
  lock.lock();
  return false;
}

}  // namespace

void message_box(const std::string& text, const std::string& caption, MessageKind kind) {
  QueueUse use;
  BoxQueue& q = use.get();
  std::unique_lock lock(q.mutex);
  QueuedBox box{text, caption, kind};
  if (show_or_queue(q, lock, &box)) return;
  q.closed.wait(lock, [&box] { return box.done; });
}

void post_message_box(const std::string& text, const std::string& caption, MessageKind kind) {
  QueueUse use;
  BoxQueue& q = use.get();
  std::unique_lock lock(q.mutex);
  auto box = std::make_unique<QueuedBox>(QueuedBox{text, caption, kind});
  box->owned = true;
  if (!show_or_queue(q, lock, box.get())) box.release();  // the queue deletes it
}

void show_queued_message_boxes() {
  QueueUse use;
  BoxQueue& q = use.get();
  std::unique_lock lock(q.mutex);
  if (!q.registered || std::this_thread::get_id() != q.ui_thread) return;
  while (!q.waiting.empty()) {
    QueuedBox* box = q.waiting.front();
    q.waiting.pop_front();
    lock.unlock();
    present(q, box->text, box->caption, box->kind);
    lock.lock();
    if (box->owned) {
      delete box;
      continue;
    }
    box->done = true;
    q.closed.notify_all();
  }
}

void set_message_box_thread(MessageBoxPoster post) {
  QueueUse use;
  BoxQueue& q = use.get();
  std::lock_guard lock(q.mutex);
  q.registered = post != nullptr;
  q.ui_thread = std::this_thread::get_id();
  q.post = std::move(post);
}

void release_message_box_thread() {
  QueueUse use;
  BoxQueue& q = use.get();
  std::lock_guard lock(q.mutex);
  q.registered = false;
  q.post = nullptr;
  for (QueuedBox* box : q.waiting) {
    log_box(box->text, box->caption);
    if (box->owned) delete box;
    else box->done = true;
  }
  q.waiting.clear();
  q.closed.notify_all();
}

void set_message_box_presenter(MessageBoxPresenter presenter) {
  QueueUse use;
  BoxQueue& q = use.get();
  std::lock_guard lock(q.mutex);
  q.presenter = std::move(presenter);
}

void debug_output(const char* text) {
  static const bool on = std::getenv("MIRL_DEBUG") != nullptr;
  if (on && text) std::fputs(text, stderr);
}

void debug_printf(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  debug_output(buf);
}

}  // namespace plat
