// Life cycle of the register stream and the operations it forwards to its
// access object.
#include "hwout/scheduled_stream.h"

#include "hwout/gimic_access.h"
#include "hwout/hw_clock.h"
#include "hwout/romeo_access.h"
#include "hwout/romeo_pci.h"

namespace {

// Created on first use and never destroyed, so that chips and the exit
// routine may reach it in any order at process exit.
ssRomeoStream& process_stream() {
  static ssRomeoStream* stream = new ssRomeoStream();
  return *stream;
}

std::atomic<ssRomeoStream*> installed{nullptr};

}  // namespace

ssRomeoStream* ssRomeoStream::GetInstance() {
  // Acquire pairs with the release in SetInstance: whoever sees the installed pointer also sees
  // the stream behind it fully built.
  ssRomeoStream* s = installed.load(std::memory_order_acquire);
  return s ? s : &process_stream();
}

void ssRomeoStream::SetInstance(ssRomeoStream* stream) { installed.store(stream, std::memory_order_release); }

ssRomeoStream::ssRomeoStream() : ssRomeoStream(ssSystemHwClock()) {}

ssRomeoStream::ssRomeoStream(ssHwClock& clock) : clock_(&clock) {}

ssRomeoStream::~ssRomeoStream() { Close(); }

int ssRomeoStream::Open() {
  // Spares building access objects for a stream that is already open; OpenWith repeats the check
  // under the lock, where it counts.
  if (IsOpen()) return open_.load();
  return OpenWith(std::make_unique<ssRomeoAccessPCI>(settings_, *clock_),
                  std::make_unique<ssGimicAccess>(settings_, *clock_));
}

int ssRomeoStream::OpenWith(std::unique_ptr<ssIfRomeoAccess> romeo, std::unique_ptr<ssIfRomeoAccess> gimic,
                            bool run_sender) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (IsOpen()) return open_.load();
  int found = romeo ? romeo->Open() : 0;
  if (found) {
    access_ = std::move(romeo);
    gimic_ = 0;
  } else {
    // The card object that found nothing is destroyed before the GIMIC one is opened.
    romeo.reset();
    found = gimic ? gimic->Open() : 0;
    if (!found) return 0;  // no hardware: closed, no sender
    access_ = std::move(gimic);
    gimic_ = 1;
  }
  ring_.assign(kRingEntries, Entry{0, 0});
  batch_start_.store(0, std::memory_order_relaxed);
  write_index_.store(0, std::memory_order_relaxed);
  send_index_.store(0, std::memory_order_relaxed);
  queue_.clear();
  dropped_.store(0, std::memory_order_relaxed);
  drop_reported_ = false;
  base_time_.store(clock_->NowMs(), std::memory_order_relaxed);
  // Close sets stop_ to end the sender; without this reset the sender of a reopened stream could
  // find the old request.
  stop_.reset();
  wake_.reset();
  // Published after the access, ring and indices are ready, so a thread that sees the flag through
  // IsOpen sees them too.
  open_.store(found, std::memory_order_release);
  if (run_sender) sender_.start([this] { SenderMain(); }, plat::ThreadPriority::Normal, "mirl romeo");
  return found;
}

void ssRomeoStream::Close() {
  if (!IsOpen()) return;
  if (sender_.started()) {
    // The sender is joined before the lock is taken: it needs that lock to send a batch, so
    // waiting for it with the lock held could hang.
    stop_.set();
    sender_.join();
  }
  std::lock_guard<plat::CriticalSection> guard(lock_);
  open_.store(0, std::memory_order_release);
  access_->Close();
  access_.reset();
  gimic_ = 0;
  queue_.clear();
}

// The chip-side operations change the access's module assignment and clock
// selection, which the sender reads while it sends a batch: they take the
// stream lock. They do not look at the open flag: an access exists only while
// the stream is open.
int ssRomeoStream::IsChipPresent(int kind, int slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  // Under the lock the flag vouches for access_: OpenWith sets access_ before the flag, and Close
  // clears the flag before dropping access_.
  return IsOpen() ? access_->IsChipPresent(kind, slot) : 0;
}

void ssRomeoStream::PrepareChip(int kind, int slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (access_) access_->PrepareChip(kind, slot);
}

void ssRomeoStream::ReleaseChip(int kind, int slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (access_) access_->ReleaseChip(kind, slot);
}

void ssRomeoStream::WriteNow(int reg, int data, int slot) {
  // Bypasses the ring, so it overtakes batches still queued. For reg 0x1B4 and slot 2, address
  // 0xB4 goes to port code 0x205, then the data to 0x206; the lock keeps a batch from coming
  // between the two. Registers outside 0-511 are ignored.
  if (reg < 0 || reg > 511) return;
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (!access_) return;
  const bool second = reg >= 256;
  access_->Write(ssRealPortCode(second ? SS_PORT_OPNA_ADDRESS2 : SS_PORT_OPNA_ADDRESS1, slot), uint32_t(reg & 0xFF));
  access_->Write(ssRealPortCode(second ? SS_PORT_OPNA_DATA2 : SS_PORT_OPNA_DATA1, slot), uint32_t(data));
}

bool ssRomeoStream::SupportsClock(int clock_kind, uint32_t clock, int slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  // Without an access no clock is supported.
  return access_ && access_->SupportsClock(clock_kind, clock, slot);
}

bool ssRomeoStream::SupportsOpmClock(uint32_t clock) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  return access_ && access_->SupportsOpmClock(clock);
}

bool ssRomeoStream::SupportsOplClock(uint32_t clock) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  return access_ && access_->SupportsOplClock(clock);
}

void ssRomeoStream::SelectClock(int clock_kind, uint32_t clock, int slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  // Without an access the selection is lost, not kept for a later Open, so it must be made again
  // once the stream is open.
  if (access_) access_->SelectClock(clock_kind, clock, slot);
}

void ssRomeoStream::SelectOpmClock(uint32_t clock, int slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (access_) access_->SelectOpmClock(clock, slot);
}

void ssRomeoStream::SelectOplClock(uint32_t clock, int slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (access_) access_->SelectOplClock(clock, slot);
}

void ssRomeoStream::SetSsgVolume(int level, int slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  // Reaches the access at once and not through the ring, so the change is not timed with the
  // queued batches.
  if (access_) access_->SetSsgVolume(level, slot);
}
