#include "platform/message_box.h"

#include <SDL.h>

#include <dlfcn.h>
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

namespace {

void log_box(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

// The window system's box when the program has loaded it (the player has);
// a program without a window (the renderer) links none of it and logs.
using ShowBox = int (*)(Uint32 flags, const char* title, const char* message, SDL_Window* window);
ShowBox window_system_box() {
  static const ShowBox show = reinterpret_cast<ShowBox>(dlsym(RTLD_DEFAULT, "SDL_ShowSimpleMessageBox"));
  return show;
}

void present_default(const std::string& text, const std::string& caption, MessageKind kind) {
  ShowBox show = is_headless() ? nullptr : window_system_box();
  if (show) {
    Uint32 flags = kind == MessageKind::Error     ? SDL_MESSAGEBOX_ERROR
                   : kind == MessageKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    if (show(flags, caption.c_str(), text.c_str(), nullptr) == 0) return;
  }
  log_box(text, caption);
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

BoxQueue& queue() {
  static BoxQueue* q = new BoxQueue;  // outlives threads still asking at exit
  return *q;
}

// The process's first thread (its id is the process id).
bool on_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

void present(const std::string& text, const std::string& caption, MessageKind kind) {
  MessageBoxPresenter presenter;
  {
    std::lock_guard lock(queue().mutex);
    presenter = queue().presenter;
  }
  if (presenter) presenter(text, caption, kind);
  else present_default(text, caption, kind);
}

}  // namespace

namespace {

// Shows the box on the window's thread, or logs it when there is no window
// to queue it to; otherwise queues it and posts its showing (the lock is
// then held again). False when it was queued.
bool show_or_queue(std::unique_lock<std::mutex>& lock, QueuedBox* box) {
  BoxQueue& q = queue();
  const bool here = q.registered ? std::this_thread::get_id() == q.ui_thread : on_main_thread();
  if (here || !q.registered || is_headless()) {
    lock.unlock();
    if (here) present(box->text, box->caption, box->kind);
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
  std::unique_lock lock(queue().mutex);
  QueuedBox box{text, caption, kind};
  if (show_or_queue(lock, &box)) return;
  queue().closed.wait(lock, [&box] { return box.done; });
}

void post_message_box(const std::string& text, const std::string& caption, MessageKind kind) {
  std::unique_lock lock(queue().mutex);
  auto box = std::make_unique<QueuedBox>(QueuedBox{text, caption, kind});
  box->owned = true;
  if (!show_or_queue(lock, box.get())) box.release();  // the queue deletes it
}

void show_queued_message_boxes() {
  BoxQueue& q = queue();
  std::unique_lock lock(q.mutex);
  if (!q.registered || std::this_thread::get_id() != q.ui_thread) return;
  while (!q.waiting.empty()) {
    QueuedBox* box = q.waiting.front();
    q.waiting.pop_front();
    lock.unlock();
    present(box->text, box->caption, box->kind);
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
  std::lock_guard lock(queue().mutex);
  queue().registered = post != nullptr;
  queue().ui_thread = std::this_thread::get_id();
  queue().post = std::move(post);
}

void release_message_box_thread() {
  BoxQueue& q = queue();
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
  std::lock_guard lock(queue().mutex);
  queue().presenter = std::move(presenter);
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
