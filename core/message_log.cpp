/*
 * Sends each line to the installed log function, or to standard error when none is set. The one
 * shared state is that function, and option clamping reports through the same path.
 */
#include "core/message_log.h"

#include "drivers/base/option_defaults.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {
std::mutex g_mutex;
std::function<void(const std::string&)>* g_log = nullptr;  // guarded by g_mutex
}  // namespace

void ssLogMessage(const std::string& text) {
  std::function<void(const std::string&)> log;
  {
    // Copied under the lock but called after it is released: a log function that logs again would
    // otherwise deadlock.
    std::lock_guard<std::mutex> guard(g_mutex);
    if (g_log) log = *g_log;
  }
  if (log) {
    log(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void ssSetMessageLog(std::function<void(const std::string& text)> log) {
  std::lock_guard<std::mutex> guard(g_mutex);
  delete g_log;
  g_log = log ? new std::function<void(const std::string&)>(std::move(log)) : nullptr;
}

int64_t ssBoundOption(const char* name, int64_t value, int64_t low, int64_t high) {
  const int64_t bounded = std::clamp(value, low, high);
  if (bounded != value)
    ssLogMessage(ssOptionClampText(name, value, low, high, bounded));
  return bounded;
}
