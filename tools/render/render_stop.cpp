#include "tools/render/render_stop.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/wave_file.h"
#include "platform/signals.h"

namespace renderstop {
namespace {

// How long the render gets to stop by itself, and how long the signal's
// thread then waits for a write in progress before it ends the program
// without the WAV.
constexpr auto kGrace = std::chrono::milliseconds(1200);
constexpr auto kWriteWait = std::chrono::milliseconds(300);

std::atomic<int> g_signal{0};
std::mutex g_mutex;
std::condition_variable g_finished_cv;
bool g_finished = false;  // the render's own end has taken over
ssWaveFile* g_wav = nullptr;
std::string g_path;
int g_rate = 0;

// Ends the process by the signal with its default action.
[[noreturn]] void DieBy(int signal) {
  std::fflush(nullptr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

// Closes the WAV when no write holds it within kWriteWait; whether it did.
bool CloseHandedWav() {
  if (!g_wav) return true;
  plat::CriticalSection& lock = g_wav->Lock();
  const auto until = std::chrono::steady_clock::now() + kWriteWait;
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  g_wav->Close();
  lock.unlock();
  return true;
}

// On the signal's thread.
void OnSignal(int signal) {
  int none = 0;
  if (!g_signal.compare_exchange_strong(none, signal)) return;  // a second one: the first is being obeyed
  std::unique_lock<std::mutex> lock(g_mutex);
  if (g_finished_cv.wait_for(lock, kGrace, [] { return g_finished; })) return;
  // The render did not reach its next block in time.
  const bool closed = CloseHandedWav();
  std::string message = StopMessage(signal, closed ? g_wav : nullptr, g_path, g_rate);
  if (!closed) message += " (a write that did not return kept " + g_path + " from being completed)";
  std::fprintf(stderr, "%s\n", message.c_str());
  DieBy(signal);
}

}  // namespace

void Watch() { plat::watch_termination_signals(&OnSignal); }

int Requested() { return g_signal.load(); }

bool Hand(ssWaveFile* wav, const std::string& path, int rate) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_signal.load() != 0) return false;
  g_wav = wav;
  g_path = path;
  g_rate = rate;
  return true;
}

void Finish() {
  {
    // Taken while the signal's thread ends the program: it waits for that.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_finished = true;
    g_wav = nullptr;
  }
  g_finished_cv.notify_all();
}

std::string StopMessage(int signal, const ssWaveFile* wav, const std::string& path, int rate) {
  const char* name = sigabbrev_np(signal);
  std::string text = "mirl-render: stopped by SIG" + std::string(name ? name : "?");
  if (!wav || rate <= 0) return text + " before any audio was written";
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.3f s", wav->DataBytes() / (static_cast<double>(rate) * ssWaveFile::kFrameBytes));
  return text + "; " + path + " holds the first " + seconds;
}

void EndBySignal() {
  // The signal's thread has returned from OnSignal (Finish woke it, or it
  // came after Finish) and ends before the defaults are put back.
  plat::stop_watching_termination_signals();
  const int signal = g_signal.load();
  if (signal != 0) DieBy(signal);
}

}  // namespace renderstop
