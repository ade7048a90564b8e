/*
 * Runs the M37710 sound program in slices and feeds a C219 with sample banks copied into shared
 * RAM. Open loads the files, starts the MCU and the chip and runs the boot; after that Update
 * gives the MCU its cycles and OnTimer raises its timer interrupt. Play first brings the banks for
 * the song from samples_ to shared_, then posts the song code and flag, which the MCU reads
 * through the shared-RAM handlers. Both samples_ and shared_ keep 16-bit words high byte first, so
 * the little-endian MCU's byte accesses to shared RAM flip address bit 0.
 */
#include "drivers/namco/na1_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/timer/emutimer.h"
#include "cpu/kit/m37710/m37710.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/c140.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "namco";
constexpr const char* kSubtypes[] = {"na1"};
constexpr int kPcmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "na1",
     {"NAMCO NA-1"},
     {{"code", "code"}, {"pcm", "pcm data"}},
     {{"pcm_mix", kPcmMix, "C219 mixing level"}, {"subtype", 0, "driver type"}}},
    {},
};

constexpr double kTimerPeriod = 0.008357011532675915;  // 1 / 119.66 s
constexpr double kTimeScale = 6.0;
// Two seconds of MCU time, run inside Open so that the sound program has booted before the first
// Play.
constexpr int kBootCycles = 2 * NamcoNA1Driver::kClock;

constexpr uint32_t kIdleAddress = 0x85;
constexpr int64_t kIdlePc = 0xC10A;

// Port latch 2's bit for each pair of ports 0x10-0x1F.
constexpr uint8_t kSwitchBits[8] = {0x40, 0x20, 0x10, 0x01, 0x02, 0x04, 0x08, 0x80};

// Shared-RAM bytes the sound program reads.
constexpr uint32_t kSongCode = 0x891;
// Play sets 0x40 here and Stop sets 0. Flag and code form one word for the MCU: song 5 reads as
// 0x4005 at 0x2890.
constexpr uint32_t kSongFlag = 0x890;

// One copy of a scheme: `length` bytes to shared-RAM offset `dest` from the
// source `bias` plus, when `slot` is not -1, the song's value in that slot.
struct Copy {
  // The end of the copy should stay within the 0x80000 bytes of shared RAM, or CopyToShared cuts
  // it.
  uint32_t dest;
  int slot;
  // Signed, because schemes 9 and 10 subtract a base: value 0xBE0000 with bias -0x800000 is sample
  // offset 0x3E0000.
  int64_t bias;
  uint32_t length;
};

// Sources of one song group: the codes it holds (0 ends the list) and its
// values.
struct SongSources {
  // Ten codes fill the array without a closing 0, and the search then ends at the array's end.
  // Song 0 cannot be listed, as 0 ends the list; it gets the default row.
  uint8_t codes[10];
  uint32_t value[4];
};

// First Play, subtypes 0-6: A and B of the two copies.
constexpr uint32_t kFirstPlaySources[7][2] = {
    {0x0, 0x60000},     {0x12000, 0x62000}, {0x40000, 0x90000}, {0x0, 0xC0000},
    {0xA0000, 0xF0000}, {0xA0000, 0xF0000}, {0x48000, 0x98000},
};
// Together the two copies fill 0x20000-0x7FFFF. Subtype 2 takes 0x40000-0x8FFFF for the first and
// 0x90000-0x9FFFF for the second.
constexpr Copy kFirstPlayCopies[] = {{0x20000, 0, 0, 0x50000}, {0x70000, 1, 0, 0x10000}};
constexpr Copy kFirstPlay7[] = {{0x20000, -1, 0x90000, 0x20000},
                                {0x40000, -1, 0xB0000, 0x20000},
                                {0x60000, -1, 0x3F0A40, 0x10000},
                                {0x70000, -1, 0xF0000, 0x10000}};

// Play ignores higher codes in this scheme: it neither copies banks nor posts the song, yet
// returns true.
constexpr uint8_t kScheme8LastCode = 78;
constexpr SongSources kScheme8Default = {{}, {0x320000, 0x400000, 0x3A0000, 0}};
constexpr SongSources kScheme8[] = {
    {{26, 76}, {0x360000, 0x460000, 0x3A0000, 0}},
    {{28, 73}, {0x300000, 0x4A0000, 0x380000, 0}},
    {{30, 32, 33, 34, 38}, {0x320000, 0x440000, 0x390000, 0}},
    {{62, 64, 68, 70}, {0x340000, 0x400000, 0x3A0000, 0}},
};
// The first three banks depend on the song; the last comes from 0xC0000 for every song.
constexpr Copy kScheme8Copies[] = {{0x20000, 0, 0, 0x20000},
                                   {0x40000, 1, 0, 0x20000},
                                   {0x60000, 2, 0, 0x10000},
                                   {0x70000, -1, 0xC0000, 0x10000}};

constexpr SongSources kScheme9Default = {{}, {0xBE0000, 0xB00000, 0xB20000, 0xDE0000}};
constexpr SongSources kScheme9[] = {
    {{7, 9, 15, 17, 19, 21, 57, 59, 61, 63}, {0xBE0000, 0xB40000, 0xB30000, 0xDF0000}},
    {{49, 67, 69, 71}, {0xAE0000, 0xB00000, 0xB20000, 0xDE0000}},
    {{51, 53}, {0xBE0000, 0xB00000, 0xB20000, 0xDF0000}},
    {{55}, {0xB60000, 0xB40000, 0xB30000, 0xDE0000}},
    {{112}, {0xB60000, 0xB40000, 0xB20000, 0xDE0000}},
    {{117}, {0x8C0000, 0xB40000, 0xB30000, 0xDE0000}},
};
// The fourth bank has a base of its own: 0xDE0000 - 0xD00000 is sample offset 0xE0000, while the
// other three subtract 0x800000.
constexpr Copy kScheme9Copies[] = {{0x20000, 0, -0x800000, 0x20000},
                                   {0x40000, 1, -0x800000, 0x20000},
                                   {0x60000, 2, -0x800000, 0x10000},
                                   {0x70000, 3, -0xD00000, 0x10000}};

// From this code on the sources come from kScheme10; lower codes are looked up in the sample data.
constexpr uint8_t kScheme10TableFrom = 48;
constexpr SongSources kScheme10Default = {{}, {0x800000, 0x800000, 0, 0}};
constexpr SongSources kScheme10[] = {
    {{48, 49, 50}, {0xB40000, 0xBE0000, 0, 0}}, {{96}, {0xB20000, 0xBE0000, 0, 0}},
    {{97, 99}, {0xB40000, 0xBF0000, 0, 0}},     {{98}, {0xB60000, 0xBE0000, 0, 0}},
    {{100}, {0xBA0000, 0xBF0000, 0, 0}},        {{101}, {0xBC0000, 0xBF0000, 0, 0}},
};
constexpr Copy kScheme10TableCopies[] = {{0x10000, -1, 0x1E0000, 0x10000},
                                         {0x60000, -1, 0x300000, 0x20000},
                                         {0x20000, 0, -0x800000, 0x20000},
                                         {0x40000, 1, -0x800000, 0x10000}};
// Below code 48 the game's own table in the sample data gives the sources.
constexpr uint32_t kScheme10Index = 0x2D34A;
// Rows of 16 bytes, four 32-bit sources each, picked by the byte found through kScheme10Index.
constexpr uint32_t kScheme10Sources = 0x2D448;
constexpr Copy kScheme10DataCopies[] = {{0x10000, -1, 0x1F0000, 0x10000},
                                        {0x20000, 0, -0x800000, 0x20000},
                                        {0x40000, 1, -0x800000, 0x10000},
                                        {0x50000, 2, -0x800000, 0x10000},
                                        {0x60000, 3, -0x800000, 0x20000}};

// Returns the first row that lists song n, or the fallback. The result is a reference into the
// tables, so a fallback passed in must outlive its use; the callers pass namespace constants.
template <size_t N>
const SongSources& FindSources(const SongSources (&table)[N], const SongSources& fallback, uint8_t n) {
  for (const SongSources& row : table)
    for (uint8_t code : row.codes) {
      if (code == 0) break;
      if (code == n) return row;
    }
  return fallback;
}

int AcknowledgeNone(int) { return 0; }

}  // namespace

SS_BOARD_FACTORY(NamcoNA1Driver, kTag, kSubtypes, kRecords);

// The buffers start zeroed, so areas that no file fills read as 0. Chip and timer are owned
// through raw pointers and deleted in the destructor.
NamcoNA1Driver::NamcoNA1Driver()
    : code_(new uint8_t[kCodeSize]()),
      work_(new uint8_t[kWorkSize]()),
      samples_(new uint8_t[kSampleSize]()),
      shared_(new uint8_t[kSharedSize]()) {
  c219_ = new ssC140(ssC140::kC219);
  timer_ = new ssTimer(kTimerId);
  ssBoardArmTimer(*timer_, kTimerPeriod);
}

// Open can fail before the CPU is set up, so the hook and the CPU are taken down only when opened_
// is set. Clearing instance_ makes the static handlers return their defaults instead of reaching a
// dead object.
NamcoNA1Driver::~NamcoNA1Driver() {
  if (opened_) {
    m37710_set_irq_hook(nullptr);
    cpu_.Exit();
  }
  emutimer_free_all();
  delete c219_;
  delete timer_;
  instance_ = nullptr;
}

// The option check and the file loading come first, so a failure leaves no CPU to take down. The
// counter pointer must be fetched before emutimer_init receives it, and the map must stand before
// Reset, since the M37710 reads its start address from the vector at the top of bank 0.
bool NamcoNA1Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  // Eleven copy schemes: any other value would post songs without their
  // sample banks.
  if (!ssBoardOptionInRange(*this, config, "subtype", 0, 0, kSchemes - 1, &scheme_)) return false;
  if (!LoadFiles(config)) return false;

  cpu_clear_context(&m37710_info);
  icount_ = cpu_get_info(&m37710_info, CPU_INFO_CYCLE_COUNTER).icount;
  emutimer_init(kClock, icount_, kTimeScale);
  cpu_.InitWithAck(&m37710_info, &AcknowledgeNone);
  opened_ = true;
  m37710_set_irq_hook(&NamcoNA1Driver::InterruptTaken);
  BuildMap();

  ssBoardDescribe(task.GetDriverInfo(), scheme_ == 9 || scheme_ == 10 ? "NAMCO NA-2" : "NAMCO NA-1", driver_cpu::kM37710, driver_cpu::kNone, "C219");
  cpu_.Reset();

  // The chip plays from the sample ROM until FirstPlay moves it to shared RAM. It is started
  // before the boot slice because the sound program's register writes go straight to it.
  task.StartChip(c219_, pcm_mix, kC219Rate, samples_.get(), kSampleSize);
  RunSlice(kBootCycles);
  return true;
}

// "pcm" items fill the two byte lanes of one 16-bit ROM: byte i of an item
// at offset o lands at (o XOR 1) + 2i. Each is staged whole (at most 2 MB)
// and spread from o; one swap of every byte pair then moves each byte to
// its lane, as (o + 2i) XOR 1 = (o XOR 1) + 2i.
bool NamcoNA1Driver::LoadFiles(ssIfDriverConfig* config) {
  ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"pcm", samples_.get(), kSampleSize, false},
  };
  regions[1].spread = ssBoardSpread::kAlternate;
  // An item spread over every other byte spans twice its length, so 2 MB of file data covers 4 MB.
  regions[1].item_limit = 2 * size_t(kStagingSize);
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  uint8_t* s = samples_.get();
  // One pass over the whole area, so it has to follow the loading of both lanes. An item at offset
  // 0 was spread to 0, 2, 4 and ends at 1, 3, 5; its partner at offset 1 ends at 0, 2, 4.
  for (uint32_t i = 0; i < kSampleSize; i += 2) std::swap(s[i], s[i + 1]);
  return true;
}

// The low 8 KB and both views of the shared RAM go through handlers, because they need register
// access or the byte-lane flip. Work RAM and ROM are mapped directly.
void NamcoNA1Driver::BuildMap() {
  cpumem_set_bus20_le();
  cpumem_install_read8(0x0000, 0x1FFF, &NamcoNA1Driver::LowRead8);
  cpumem_install_read16(0x0000, 0x1FFF, &NamcoNA1Driver::LowRead16);
  cpumem_install_write8(0x0000, 0x1FFF, &NamcoNA1Driver::LowWrite8);
  cpumem_install_write16(0x0000, 0x1FFF, &NamcoNA1Driver::LowWrite16);
  for (auto [start, end] : {std::pair<uint32_t, uint32_t>{0x2000, 0x2FFF}, {0x200000, 0x27FFFF}}) {
    cpumem_install_read8(start, end, &NamcoNA1Driver::SharedRead8);
    cpumem_install_read16(start, end, &NamcoNA1Driver::SharedRead16);
    cpumem_install_write8(start, end, &NamcoNA1Driver::SharedWrite8);
    cpumem_install_write16(start, end, &NamcoNA1Driver::SharedWrite16);
  }
  // work_ and code_ are indexed by MCU address, hence the added start. The handlers use 0x80-0x27F
  // of the same work_ buffer for the MCU's internal RAM.
  cpumem_map_code_ram(0x3000, 0xAFFF, work_.get() + 0x3000);
  cpumem_map_rom(0xC000, 0xFFFF, code_.get() + 0xC000);
  cpumem_finish_map();
  cpumem_set_port_read(&NamcoNA1Driver::PortRead);
  cpumem_set_port_write(&NamcoNA1Driver::PortWrite);
}

// The timers are told the planned length first, then advanced by the count Execute returns, which
// can differ from the request, for instance when LowRead8 ends the slice early.
void NamcoNA1Driver::RunSlice(int cycles) {
  emutimer_begin_slice(cycles);
  emutimer_advance(cpu_.Execute(cycles));
}

// The product is cut to whole cycles: a step of 0.01 s gives 83521.
void NamcoNA1Driver::Update(double step_seconds, double) {
  RunSlice(static_cast<int>(kClock * step_seconds));
}

void NamcoNA1Driver::OnTimer(int id) {
  if (id == kTimerId) cpu_.SetLine(kTimerLine, CPU_LINE_HOLD);
}

// The range checks come before the subtractions, which would wrap otherwise. A source of 0xFF0000
// with length 0x20000 is cut to 0x10000 bytes. A plain memcpy is enough because both areas hold
// their words in the same byte order.
void NamcoNA1Driver::CopyToShared(uint32_t dest, int64_t source, uint32_t length) {
  if (source < 0 || source >= int64_t(kSampleSize) || dest >= kSharedSize) return;
  uint64_t n = length;
  n = std::min<uint64_t>(n, kSampleSize - uint64_t(source));
  n = std::min<uint64_t>(n, kSharedSize - dest);
  std::memcpy(shared_.get() + dest, samples_.get() + source, size_t(n));
}

// Runs once, at the first Play, and moves the chip from the sample ROM to the shared RAM. Schemes
// 0 to 7 get their banks here and keep them for later songs; schemes 8 to 10 copy theirs in
// CopyForSong.
void NamcoNA1Driver::FirstPlay() {
  first_play_ = false;
  c219_->SetSampleMemory(shared_.get(), kSharedSize);
  shared_[0x8F1] = 7;
  shared_[0x8F3] = 1;
  if (scheme_ >= 0 && scheme_ <= 6) {
    for (const Copy& c : kFirstPlayCopies) CopyToShared(c.dest, kFirstPlaySources[scheme_][c.slot], c.length);
  } else if (scheme_ == 7) {
    for (const Copy& c : kFirstPlay7) CopyToShared(c.dest, c.bias, c.length);
  } else if (scheme_ == 10) {
    shared_[0x8F1] = 1;
  }
}

// Refreshes the song's banks for schemes 8 to 10; other schemes do nothing here. Scheme 9 with
// song 55 copies from 0x360000, 0x340000, 0x330000 and 0xE0000 to 0x20000, 0x40000, 0x60000 and
// 0x70000.
void NamcoNA1Driver::CopyForSong(uint8_t n) {
  auto run = [this](const auto& copies, const SongSources& row) {
    for (const Copy& c : copies) CopyToShared(c.dest, c.bias + (c.slot < 0 ? 0 : int64_t(row.value[c.slot])), c.length);
  };
  switch (scheme_) {
    case 8:
      run(kScheme8Copies, FindSources(kScheme8, kScheme8Default, n));
      break;
    case 9:
      run(kScheme9Copies, FindSources(kScheme9, kScheme9Default, n));
      break;
    case 10:
      if (n >= kScheme10TableFrom) {
        run(kScheme10TableCopies, FindSources(kScheme10, kScheme10Default, n));
      } else {
        const uint8_t* s = samples_.get();
        // The XOR undoes the byte swap made at loading: song 5 has its row number at 0x2D34F,
        // stored at 0x2D34E.
        const uint32_t k = s[(kScheme10Index + n) ^ 1];
        SongSources row = {};
        for (int i = 0; i < 4; ++i) {
          const uint8_t* p = s + kScheme10Sources + 4 * i + 16 * k;  // below 0x2E454
          // Low byte first: 00 00 BE 00 gives 0xBE0000. A value under 0x800000 makes a negative
          // source for the slots, and CopyToShared then leaves that bank as it was.
          row.value[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
        run(kScheme10DataCopies, row);
      }
      break;
    default:
      break;
  }
}

// Only the low 8 bits of the code count. The first-play setup comes before the scheme 8 limit, so
// even an ignored code switches the chip to shared RAM. Banks are copied before the song is
// posted, so the MCU never sees a request whose samples are still to come.
bool NamcoNA1Driver::Play(int code) {
  const uint8_t n = static_cast<uint8_t>(code);
  if (first_play_) FirstPlay();
  if (scheme_ == 8 && n > kScheme8LastCode) return true;
  CopyForSong(n);
  shared_[kSongCode] = n;
  shared_[kSongFlag] = 0x40;
  return true;
}

bool NamcoNA1Driver::Stop() {
  shared_[kSongFlag] = 0;
  return true;
}

void NamcoNA1Driver::InterruptTaken(int line) {
  if (instance_ && line >= M37710_LINE_IRQ0 && line <= M37710_LINE_IRQ2) instance_->cpu_.SetLine(line, CPU_LINE_CLEAR);
}

// Below 0x80 lie the MCU's registers, up to 0x27F its internal RAM, and from 0x1000 the chip,
// repeating every 0x200 bytes. The gap between reads as 0 below 0x800 and as 0xFF above.
uint32_t NamcoNA1Driver::LowRead8(uint32_t address) {
  NamcoNA1Driver* d = instance_;
  if (!d) return 0;
  const uint32_t a = address & 0x1FFF;
  if (a < 0x80) return m37710_internal_r(int(a));
  if (a < 0x280) {
    const uint8_t value = d->work_[a];
    if (a == kIdleAddress && value == 0 && (d->cpu_.GetRegister(M37710_PC) & 0xFFFFFF) == kIdlePc) {
      // At the known idle spot the rest of the slice is given up. The cycle position is noted
      // before EndSlice, so the timers get the counter as it stood at this read.
      if (d->icount_) emutimer_mark_cycles(*d->icount_);
      d->cpu_.EndSlice();
    }
    return value;
  }
  if (a < 0x800) return 0;
  if (a < 0x1000) return 0xFF;
  // The chip's even registers hold the high byte of a word, but the MCU expects the low byte at
  // the even address: a byte read at 0x1000 returns register 1.
  return d->c219_->Read((a & 0x1FF) ^ 1);
}

uint32_t NamcoNA1Driver::LowRead16(uint32_t address) {
  NamcoNA1Driver* d = instance_;
  if (!d) return 0;
  const uint32_t a = address & 0x1FFF;
  if (a < 0x80) return m37710_internal_word_r(int(a >> 1), 0);
  if (a < 0x280) return uint32_t(d->work_[a] | d->work_[a + 1] << 8);
  if (a < 0x800) return 0;
  if (a < 0x1000) return 0xFFFF;
  const uint32_t r = a & 0x1FF;
  // Register r is the high half, which agrees with the flipped byte reads.
  return uint32_t(d->c219_->Read(r)) << 8 | d->c219_->Read(r + 1);
}

void NamcoNA1Driver::LowWrite8(uint32_t address, uint32_t value) {
  NamcoNA1Driver* d = instance_;
  if (!d) return;
  const uint32_t a = address & 0x1FFF;
  const uint8_t b = static_cast<uint8_t>(value);
  if (a < 0x80)
    m37710_internal_w(int(a), b);
  else if (a < 0x280)
    d->work_[a] = b;
  else if (a >= 0x1000)
    d->c219_->Write((a & 0x1FF) ^ 1, b);
}

void NamcoNA1Driver::LowWrite16(uint32_t address, uint32_t value) {
  NamcoNA1Driver* d = instance_;
  if (!d) return;
  const uint32_t a = address & 0x1FFF;
  if (a < 0x80) {
    m37710_internal_word_w(int(a >> 1), static_cast<uint16_t>(value), 0);
  } else if (a < 0x280) {
    d->work_[a] = static_cast<uint8_t>(value);
    d->work_[a + 1] = static_cast<uint8_t>(value >> 8);
  } else if (a >= 0x1000) {
    const uint32_t r = a & 0x1FF;
    // Low half first, in the order two byte writes to an even address and the next one would take.
    d->c219_->Write(r + 1, static_cast<uint8_t>(value));
    d->c219_->Write(r, static_cast<uint8_t>(value >> 8));
  }
}

namespace {
// Shared-RAM index of an MCU address: the first 4 KB at 0x2000, all of it
// at 0x200000.
uint32_t SharedIndex(uint32_t address) {
  // Both windows show the same bytes: 0x2890 and 0x200890 each give index 0x890.
  return address >= 0x200000 ? address & 0x7FFFF : address & 0xFFF;
}
}  // namespace

uint32_t NamcoNA1Driver::SharedRead8(uint32_t address) {
  return instance_ ? instance_->shared_[SharedIndex(address) ^ 1] : 0;
}

uint32_t NamcoNA1Driver::SharedRead16(uint32_t address) {
  if (!instance_) return 0;
  // Dropping bit 0 keeps s and s + 1 within one stored word, and s + 1 inside the array.
  const uint32_t s = SharedIndex(address) & ~1u;
  return uint32_t(instance_->shared_[s]) << 8 | instance_->shared_[s + 1];
}

void NamcoNA1Driver::SharedWrite8(uint32_t address, uint32_t value) {
  if (instance_) instance_->shared_[SharedIndex(address) ^ 1] = static_cast<uint8_t>(value);
}

void NamcoNA1Driver::SharedWrite16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t s = SharedIndex(address) & ~1u;
  instance_->shared_[s] = static_cast<uint8_t>(value >> 8);
  instance_->shared_[s + 1] = static_cast<uint8_t>(value);
}

uint8_t NamcoNA1Driver::PortRead(uint16_t port) {
  NamcoNA1Driver* d = instance_;
  if (!d) return 0;
  const int p = port & 0xFF;
  // Two neighbouring ports share one bit of latch 2: ports 0x14 and 0x15 give entry 2, mask 0x10,
  // and read 0xFF while that bit is set, else 0.
  if (p >= 0x10 && p <= 0x1F) return (d->ports_[2] & kSwitchBits[(p - 0x10) >> 1]) ? 0xFF : 0;
  return d->ports_[p];
}

void NamcoNA1Driver::PortWrite(uint16_t port, uint8_t value) {
  NamcoNA1Driver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  // Bit 0 becomes a copy of bit 1, so a later read finds the two equal: 0x02 is stored as 0x03,
  // 0x01 as 0x00.
  if (p == 5) value = static_cast<uint8_t>((value & ~1) | ((value >> 1) & 1));
  d->ports_[p] = value;
}
