// The ring of register accesses, the batches the sound task closes over it
// and the sender thread that hands them to the hardware on time.
#include <algorithm>
#include <cmath>

#include "hwout/hw_clock.h"
#include "hwout/romeo_access.h"
#include "hwout/scheduled_stream.h"
#include "platform/message_box.h"

namespace {

constexpr uint32_t kRingMask = ssRomeoStream::kRingEntries - 1;
static_assert((ssRomeoStream::kRingEntries & kRingMask) == 0, "the ring wraps by masking");

// Milliseconds to a whole, wrapping stamp.
uint32_t to_stamp(double ms) { return static_cast<uint32_t>(static_cast<uint64_t>(std::max(0.0, ms))); }

// The sender's next sleep for a batch due in `ms` (> 0) milliseconds: the
// exact wait up to 16 ms, but 1 ms when it is under 5 ms, so that it wakes a
// little early rather than a whole scheduler quantum late.
int wait_for(int32_t ms) {
  if (ms > ssRomeoStream::kMaxWaitMs) return ssRomeoStream::kMaxWaitMs;
  return ms < 5 ? 1 : ms;
}

}  // namespace

void ssRomeoStream::Write(int port_code, int data) {
  if (!IsOpen()) return;
  const uint32_t w = write_index_.load(std::memory_order_relaxed);
  const uint32_t next = (w + 1) & kRingMask;
  // The slot after the last free one is the sender's: a full ring drops the
  // write rather than overwrite one that was never sent.
  if (next == send_index_.load(std::memory_order_acquire)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    if (!drop_reported_) {
      drop_reported_ = true;
      plat::debug_output("RomeoStream: ring full, writes dropped\n");
    }
    return;
  }
  ring_[w] = Entry{port_code, data};
  write_index_.store(next, std::memory_order_relaxed);
}

double ssRomeoStream::SetLatency(double seconds) {
  const double t = clock_->NowMs() + seconds * 1000.0;
  base_time_.store(t, std::memory_order_relaxed);
  return t;
}

void ssRomeoStream::Advance(double seconds) {
  if (!IsOpen()) return;
  const uint32_t begin = batch_start_.load(std::memory_order_relaxed);
  const uint32_t end = write_index_.load(std::memory_order_relaxed);
  if (begin == end) return;  // nothing written: the base time stays too
  const double t = base_time_.load(std::memory_order_relaxed);
  base_time_.store(t + seconds * 1000.0, std::memory_order_relaxed);
  {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    queue_.push_back(Batch{to_stamp(t), begin, end});
  }
  batch_start_.store(end, std::memory_order_relaxed);
}

void ssRomeoStream::Flush() {
  if (!IsOpen()) return;
  bool queued;
  {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    queued = !queue_.empty();
  }
  if (!queued) return;
  wake_.set();
  clock_->Yield();
}

void ssRomeoStream::Wake() {
  if (!IsOpen() || !(gimic_ || immediate_)) return;
  wake_.set();
  clock_->Yield();
}

size_t ssRomeoStream::GetQueuedBatches() {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  return queue_.size();
}

void ssRomeoStream::SendBatch(const Batch& batch) {
  for (uint32_t i = batch.begin; i != batch.end; i = (i + 1) & kRingMask)
    access_->Write(ring_[i].port, static_cast<uint32_t>(ring_[i].data));
  // The slots are read: the producer may fill them again.
  send_index_.store(batch.end, std::memory_order_release);
}

int ssRomeoStream::SendDueBatches() {
  uint32_t now = clock_->NowMs();
  std::unique_lock<plat::CriticalSection> guard(lock_);
  while (!queue_.empty()) {
    // Wrap-safe: a stamp up to 2^31 ms ahead of the clock is in the future.
    const int32_t ahead = static_cast<int32_t>(queue_.front().due - now);
    if (ahead > 0) return wait_for(ahead);
    const Batch batch = queue_.front();
    queue_.pop_front();
    if (access_) SendBatch(batch);
    guard.unlock();
    clock_->Yield();
    now = clock_->NowMs();
    guard.lock();
  }
  return kMaxWaitMs;
}

// The sender runs at the highest priority the system grants it.
void ssRomeoStream::SenderMain() {
  for (plat::ThreadPriority p : {plat::ThreadPriority::TimeCritical, plat::ThreadPriority::Highest,
                                 plat::ThreadPriority::AboveNormal})
    if (plat::set_current_thread_priority(p)) break;
  plat::debug_output("RomeoStream Thread started\n");
  plat::Event* events[] = {&stop_, &wake_};
  int timeout = kMaxWaitMs;
  for (;;) {
    const int which = plat::Event::wait_any(events, static_cast<uint32_t>(timeout));
    if (which == 0) break;
    timeout = SendDueBatches();
    clock_->Yield();
  }
}
