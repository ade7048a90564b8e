// The ring of register accesses, the batches the sound task closes over it
// and the sender thread that hands them to the hardware on time.
#include <algorithm>
#include <cmath>

#include "hwout/hw_clock.h"
#include "hwout/romeo_access.h"
#include "hwout/scheduled_stream.h"
#include "platform/message_box.h"

void ssRomeoStream::Write(int port_code, int data) {
  if (!IsOpen()) return;
  // A full ring drops the write rather than overwrite one never sent.
  if (!ring_.Push(Entry{port_code, data})) {
    if (!drop_reported_) {
      drop_reported_ = true;
      plat::debug_output("RomeoStream: ring full, writes dropped\n");
    }
  }
}

double ssRomeoStream::SetLatency(double seconds) {
  const double t = clock_->NowMs() + seconds * 1000.0;
  base_time_.store(t, std::memory_order_relaxed);
  return t;
}

void ssRomeoStream::Advance(double seconds) {
  if (IsOpen()) ring_.CloseBatchAt(base_time_, seconds);
}

void ssRomeoStream::Flush() {
  if (!IsOpen() || !ring_.BatchQueued()) return;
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
  return ring_.QueuedBatches();
}

void ssRomeoStream::SendBatch(const Batch& batch) {
  for (uint32_t i = batch.begin; i != batch.end; i = ring_.Next(i))
    access_->Write(ring_.At(i).port, static_cast<uint32_t>(ring_.At(i).data));
  ring_.Release(batch.end);
}

int ssRomeoStream::SendDueBatches() {
  uint32_t now = clock_->NowMs();
  std::unique_lock<plat::CriticalSection> guard(lock_);
  while (ring_.HasBatch()) {
    // Wrap-safe: a stamp up to 2^31 ms ahead of the clock is in the future.
    const int32_t ahead = static_cast<int32_t>(ring_.Front().due - now);
    if (ahead > 0) return ssStreamWait(ahead, kMaxWaitMs);
    const Batch batch = ring_.Front();
    ring_.PopFront();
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
