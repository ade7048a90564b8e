#include "hwout/scheduled_stream.h"

#include <atomic>

namespace {

ssRomeoStream& closed_stream() {
  static ssRomeoStream stream;
  return stream;
}

std::atomic<ssRomeoStream*> installed{nullptr};

}  // namespace

ssRomeoStream* ssRomeoStream::GetInstance() {
  ssRomeoStream* s = installed.load(std::memory_order_acquire);
  return s ? s : &closed_stream();
}

void ssRomeoStream::SetInstance(ssRomeoStream* stream) {
  installed.store(stream, std::memory_order_release);
}
