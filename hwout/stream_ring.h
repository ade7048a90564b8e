// The ring and batch queue that the time-stamped hardware streams share (the
// register stream to real chips, the MIDI stream to MIDI modules).
//
// One producer (the sound thread) fills entries without a lock; the sound
// task closes the entries written since the last batch into one stamped with
// the wall-clock millisecond at which its audio is heard; the sender reads
// entries only inside queued batches and gives them back by moving the send
// index (release) after it has read them. The producer never fills a slot the
// sender has not given back (acquire): a write that finds the ring full is
// dropped and counted, so an unsent entry is never overwritten.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/sync.h"

// Milliseconds to a whole, wrapping stamp.
inline uint32_t ssStreamStamp(double ms) { return static_cast<uint32_t>(static_cast<uint64_t>(std::max(0.0, ms))); }

// The sender's next sleep for a batch due in `ms` (> 0) milliseconds: the
// exact wait up to max_ms, but 1 ms when it is under 5 ms, so that it wakes a
// little early rather than a whole scheduler quantum late.
inline int ssStreamWait(int32_t ms, int max_ms) {
    if (ms > max_ms) return max_ms;
    return ms < 5 ? 1 : ms;
}

template <class Entry>
class ssStreamRing {
public:
    struct Batch {
        uint32_t due;  // milliseconds, wrapping
        uint32_t begin, end;
    };

    // size: a power of two. The batch queue is guarded by the stream's lock.
    ssStreamRing(uint32_t size, plat::CriticalSection& lock) : size_(size), mask_(size - 1), lock_(lock) {}

    // Allocates the ring and starts it empty (the sender is not running).
    void Start() {
        ring_.assign(size_, Entry{});
        Rewind();
        dropped_.store(0, std::memory_order_relaxed);
    }
    // Empties the ring and the queue (under the stream lock).
    void Rewind() {
        batch_start_.store(0, std::memory_order_relaxed);
        write_index_.store(0, std::memory_order_relaxed);
        queue_.clear();
        send_index_.store(0, std::memory_order_release);
    }
    // Producer side, no lock. False when the ring is full (the entry is
    // dropped and counted).
    bool Push(const Entry& e) {
        const uint32_t w = write_index_.load(std::memory_order_relaxed);
        const uint32_t next = (w + 1) & mask_;
        if (next == send_index_.load(std::memory_order_acquire)) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        ring_[w] = e;
        write_index_.store(next, std::memory_order_relaxed);
        return true;
    }
    // Closes the entries written since the last batch into one due at `due`;
    // false when nothing was written.
    bool CloseBatch(double due_ms) {
        const uint32_t begin = batch_start_.load(std::memory_order_relaxed);
        const uint32_t end = write_index_.load(std::memory_order_relaxed);
        if (begin == end) return false;
        {
            std::lock_guard<plat::CriticalSection> guard(lock_);
            queue_.push_back(Batch{ssStreamStamp(due_ms), begin, end});
        }
        batch_start_.store(end, std::memory_order_relaxed);
        return true;
    }
    // The streams' Advance: the batch due at the base time, which then moves
    // on by `seconds`; nothing, the base time too, when nothing was written.
    void CloseBatchAt(std::atomic<double>& base_time_ms, double seconds) {
        const double t = base_time_ms.load(std::memory_order_relaxed);
        if (CloseBatch(t)) base_time_ms.store(t + seconds * 1000.0, std::memory_order_relaxed);
    }
    // Producer side: whether a batch waits for the sender, asked under the
    // stream lock.
    bool BatchQueued() {
        std::lock_guard<plat::CriticalSection> guard(lock_);
        return HasBatch();
    }

    // Sender side, under the stream lock.
    bool HasBatch() const { return !queue_.empty(); }
    size_t QueuedBatches() const { return queue_.size(); }
    Batch& Front() { return queue_.front(); }
    void PopFront() { queue_.pop_front(); }
    void DropBatches() { queue_.clear(); }
    const Entry& At(uint32_t i) const { return ring_[i & mask_]; }
    uint32_t Next(uint32_t i) const { return (i + 1) & mask_; }
    // The entries before `index` are read: the producer may fill them again.
    void Release(uint32_t index) { send_index_.store(index & mask_, std::memory_order_release); }

    uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    uint32_t size_, mask_;
    plat::CriticalSection& lock_;
    std::vector<Entry> ring_;
    std::atomic<uint32_t> batch_start_{0};  // first entry not yet in a batch
    std::atomic<uint32_t> write_index_{0};  // next entry to fill
    std::atomic<uint32_t> send_index_{0};   // first entry the sender has not read
    std::deque<Batch> queue_;
    std::atomic<uint64_t> dropped_{0};
};
