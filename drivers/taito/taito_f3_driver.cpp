/*
 * Plays F3 titles by running only the sound 68000 and writing the main processor's part of the
 * conversation itself. Open loads both programs, maps and resets the 68000, starts the chips and
 * boots the program. Play then puts messages into a ring in shared RAM, first to stop the last
 * code and then to start the new one. With a table address the messages are built from sequences
 * in the main program, which serves purely as data; without one a fixed pair is sent. The DUART's
 * timer interrupt sets the program's pace, and its output port can halt the ES5510.
 */
#include "drivers/taito/taito_f3_driver.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "dsp/es5510/es5510.h"
#include "sound/chips/es5505.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "taito";
constexpr const char* kSubtypes[] = {"f3system"};
constexpr int kMixDefault = 384;
constexpr int kRecordSubSize = 0x180000;

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "f3system",
        {"TAITO F3-SYSTEM", "RAYFORCE", "DARIUS GAIDEN", "etc..."},
        {
            {"main0", "main cpu program code #0"},
            {"main1", "main cpu program code #1"},
            {"main2", "main cpu program code #2"},
            {"main3", "main cpu program code #3"},
            {"sub0", "sub cpu program code #0"},
            {"sub1", "sub cpu program code #1"},
            {"sub2", "sub cpu program code #2"},
            {"pcm", "PCM data for ES5505"},
        },
        {
            {"sub_size", kRecordSubSize, "sub cpu area size"},
            {"tbloffs", 0, "sound code table address on main cpu", {"if 0, use generic sequence"}},
            {"es5505_mix", kMixDefault, "ES5505 mixing level"},
        },
    },
    {},
};

constexpr uint32_t kStagingSize = 0x400000;  // the largest item read
constexpr uint32_t kViewBytes = ES5510::kRegisters * 4;

// Bus areas.
constexpr uint32_t kSharedBase = 0x140000;
constexpr uint32_t kDuartBase = 0x280000;
constexpr uint32_t kDuartEnd = 0x28001F;
constexpr uint32_t kSubBase = 0xC00000;

// Also answers false for a null config or one of another type, since the cast then gives null.
bool HasRegion(ssIfDriverConfig* config, const char* name) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) return false;
  return std::any_of(entry->roms.begin(), entry->roms.end(), [name](const ssRomEntry& r) { return r.type == name; });
}

}  // namespace

SS_BOARD_FACTORY(TaitoF3Driver, kTag, kSubtypes, kRecords);

TaitoF3Driver::TaitoF3Driver() : ssBoardDriver(kCpuClock), duart_(kTimerId, &cpu_, kVectorAtStart), esp_(std::make_unique<ES5510>()) {}

// The area never gets smaller than the window MapBoard maps from it, whatever the option says, and
// a title with "sub2" always gets the largest size. The wide signed option lets a negative value
// clamp to the lower bound instead of turning into a huge one.
uint32_t TaitoF3Driver::SubAreaSize(int64_t option, bool has_sub2) {
  const int64_t least = has_sub2 ? kSubMax : kSubWindow;
  return uint32_t(std::clamp<int64_t>(option, least, kSubMax));
}

bool TaitoF3Driver::LoadImages(ssIfDriverConfig* config, bool& has_sub2) {
  has_sub2 = HasRegion(config, "sub2");
  const int sub_size = ssBoardOptionOr(config, "sub_size", kDefaultSubSize);
  // Sized before the region list is built, because "sub2" loads straight into this vector and a
  // later resize could move it.
  sub_.assign(SubAreaSize(sub_size, has_sub2), 0);

  // The lanes are staged whole and spread afterwards; "sub2" and "pcm" go
  // straight to their areas.
  std::vector<uint8_t> lanes(4 * kMainLane + 2 * kSubLane);
  // The sound program's two lanes share the staging buffer, after the four main ones.
  uint8_t* sub_lanes = lanes.data() + 4 * kMainLane;
  ssBoardRegion regions[] = {
      {"main0", lanes.data(), kMainLane, true},
      {"main1", lanes.data() + kMainLane, kMainLane, true},
      {"main2", lanes.data() + 2 * kMainLane, kMainLane, true},
      {"main3", lanes.data() + 3 * kMainLane, kMainLane, true},
      {"sub0", sub_lanes, kSubLane, true},
      {"sub1", sub_lanes + kSubLane, kSubLane, true},
      {"sub2", has_sub2 ? sub_.data() + kSub2Base : nullptr, kSub2Size, true, true},
      // Each ROM byte is the high byte of a little-endian sample word.
      {"pcm", samples_.data() + 1, kSampleSize - 1, false, false, ssBoardSpread::kAlternate, 2 * kStagingSize},
  };
  regions[4].program = regions[5].program = true;  // the sound 68000's program
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  TaitoSpreadMainLanes(main_.data(), lanes.data(), kMainLane);
  ssBoardInterleaveHalves(sub_.data(), sub_.size(), sub_lanes, 2 * kSubLane, kSubLane);
  // Needs only the archive's file sizes, but must run before Open copies bank_mask_ into the bus
  // decoder.
  FindBankMask(config);
  return true;
}

// The highest "pcm" load offset with that item's size decides the mask.
void TaitoF3Driver::FindBankMask(ssIfDriverConfig* config) {
  uint32_t offset = 0, size = 0;
  if (auto* entry = dynamic_cast<ssDriverConfig*>(config)) {
    ssUnZip zip;
    // If the archive does not open, the loop skips every item and the mask is worked out from
    // offset 0 and size 0.
    const bool open = zip.Open(entry->archive);
    for (const ssRomEntry& item : entry->roms) {
      if (!open || item.type != "pcm" || item.offset < 0 || uint32_t(item.offset) >= kSampleSize) continue;
      const int32_t got = zip.GetFileSize(item.file, item.crc32);
      // Items may come in any order; of two at the same offset, the later one gives the size.
      if (got < 0 || uint32_t(item.offset) < offset) continue;
      offset = uint32_t(item.offset);
      // Each ROM byte takes two bytes of sample memory, so the item can use at most half of the
      // room left after its offset.
      size = std::min<uint32_t>(uint32_t(got), std::min(kStagingSize, (kSampleSize - offset) / 2));
    }
    if (open) zip.Close();
  }
  bank_mask_ = BankMask(offset, size);
}

void TaitoF3Driver::MapBoard() {
  cpumem_set_bus24_be();
  // Work RAM is repeated every 64 KB from 0 to 0x3FFFF, so address 0, where the reset vectors are
  // read, is RAM.
  for (uint32_t base = 0; base < 0x40000; base += kWorkSize) {
    cpumem_map_code_ram(base, base + kWorkSize - 1, work_);
  }
  // The shared RAM as ranges over the array: a program polling its queue
  // reads memory, which the 68000's loop watch can pass over.
  cpumem_install_read8(kSharedBase, kSharedBase + kSharedSize - 1, static_cast<const void*>(shared_));
  cpumem_install_write8(kSharedBase, kSharedBase + kSharedSize - 1, static_cast<void*>(shared_));
  // The gap between the windows belongs to the DUART handlers installed below.
  const uint32_t windows[][2] = {{0x200000, 0x27FFFF}, {0x290000, 0x34FFFF}};
  for (const auto& w : windows) {
    cpumem_install_read8(w[0], w[1], &TaitoF3Driver::Read8);
    cpumem_install_read16(w[0], w[1], &TaitoF3Driver::Read16);
    cpumem_install_write8(w[0], w[1], &TaitoF3Driver::Write8);
    cpumem_install_write16(w[0], w[1], &TaitoF3Driver::Write16);
  }
  cpumem_install_read8(kDuartBase, kDuartEnd, &TaitoF3Driver::DuartRead8);
  cpumem_install_read16(kDuartBase, kDuartEnd, &TaitoF3Driver::DuartRead16);
  cpumem_install_write8(kDuartBase, kDuartEnd, &TaitoF3Driver::DuartWrite);
  cpumem_install_write16(kDuartBase, kDuartEnd, &TaitoF3Driver::DuartWrite);
  cpumem_map_rom(kSubBase, kSubBase + kSubWindow - 1, sub_.data());
  cpumem_map_ram(0xFF0000, 0xFFFFFF, work_);
  cpumem_finish_map();
}

bool TaitoF3Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  // The driver info may be absent, and the title then plays without it.
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("TAITO F3-SYSTEM");
    info->SetCpuView(esp_.get(), 0);
    info->SetChipNames("ES5505", "ES5510", "");
  }
  auto option = [config](const char* name, int fallback) {
    return ssBoardOptionOr(config, name, fallback);
  };
  // Zero means no table and selects the fixed messages in StartStep and StopStep.
  table_ = uint32_t(option("tbloffs", 0));
  const int mix = option("es5505_mix", kMixDefault);

  bool has_sub2 = false;
  if (!LoadImages(config, has_sub2)) return false;

  cpu_.InitWithAck(&m68000_info, &TaitoF3Driver::AcknowledgeIrq);
  MapBoard();
  // The reset reads the stack pointer from address 0 and the program counter from 4, both in work
  // RAM, so the copy has to come first.
  std::copy_n(sub_.begin(), 8, work_);  // reset stack pointer and program counter
  cpu_.Reset();
  opened_ = true;

  esp_->Reset();
  chip_ = Own(new ssES5505());
  chip_->Init(kEs5505Clock, task.GetSettings().effective_sampling_rate(), samples_.data(), kSampleSize, esp_.get());
  chip_->SetVolume(0, 0, mix);
  // Filled in before the boot runs, so that the program's first register writes reach the chips.
  bus_ = {chip_, esp_.get(), 0x200FFF, bank_mask_};
  task.AddChip(chip_);
  view_ = Own(new ssMemoryDump(kViewBytes));
  view_->SetMemory(reinterpret_cast<const uint8_t*>(esp_->GeneralRegisters), kViewBytes);
  task.AddChip(view_);

  // The timer interrupt is raised by hand after each run, so every run but the first starts with
  // it asserted.
  for (int i = 0; i < kBootRuns; ++i) {
    cpu_.Execute(kBootCycles);
    cpu_.SetLine(kIrqLine, CPU_LINE_ASSERT);
  }
  // Queues code 0 only after the boot, since Play takes the ring position from shared RAM, which
  // the program has had time to set up by then.
  Stop();
  return true;
}

// The program's tempo comes from the DUART: the processor runs the slice's
// own length, not a fixed count per call.
void TaitoF3Driver::OnTimer(int id) {
  if (id == kTimerId) cpu_.SetLine(kIrqLine, CPU_LINE_ASSERT);
}

int TaitoF3Driver::AcknowledgeIrq(int line) {
  if (line == kIrqLine && instance_) return instance_->duart_.GetVector();
  return M68K_INT_ACK_AUTOVECTOR;
}

// ---- Queue ---------------------------------------------------------------------

bool TaitoF3Driver::Play(int code) {
  // Only even offsets inside the ring are cells, whatever the program left.
  index_ = (uint32_t(shared_[kIndexHigh]) << 8 | shared_[kIndexLow]) & (kQueueSize - 2);
  // The stop goes first so that a slot the old code holds is free before the new code claims it.
  // Both steps carry on from the ring position read above.
  StopStep(last_code_);
  StartStep(uint32_t(code));
  last_code_ = uint32_t(code);
  return true;
}

bool TaitoF3Driver::Stop() { return Play(0); }

void TaitoF3Driver::Append(uint8_t byte) {
  shared_[index_] = byte;
  // Only every other byte of the ring is a cell, so an even position stays even through the wrap.
  index_ = (index_ + 2) % kQueueSize;
}

void TaitoF3Driver::Append(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) Append(b);
}

// Stored high byte first, and only after the message bytes are in place, so the position the
// program reads never runs ahead of the data.
void TaitoF3Driver::StoreIndex() {
  shared_[kIndexHigh] = uint8_t(index_ >> 8);
  shared_[kIndexLow] = uint8_t(index_);
}

// Finds a code's sequence through a table of 32-bit big-endian addresses: with the table at
// 0x1000, code 3 is read from 0x100C. An entry or a target outside the main program gives -1. The
// 64-bit sum keeps a large table address from wrapping past the check.
int64_t TaitoF3Driver::SequenceOf(uint32_t code) const {
  const uint64_t entry = uint64_t(table_) + 4 * uint64_t(code & 0xFFFF);
  if (entry + 4 > kMainSize) return -1;
  const uint32_t s = cpumem_load32_be(main_.data() + entry);
  return s < kMainSize ? int64_t(s) : -1;
}

// Pairs a0 = 1-16 with a2 = 0-7; anything else names no slot.
int TaitoF3Driver::PairSlot(uint8_t a0, uint8_t a2) {
  // Eight slots for each a0, so a0 = 2 with a2 = 3 gives slot 11, while a0 = 0 with a2 = 7 gives
  // -1 and is refused.
  const int p = (int(a0) - 1) * 8 + int(a2);
  return p >= 0 && p < kSlots ? p : -1;
}

// A message's first byte is its own length: 0x03, 0x81 and the code make three bytes.
void TaitoF3Driver::StartStep(uint32_t code) {
  if (table_ == 0) {
    const uint8_t c = uint8_t(code);
    Append({0x03, 0x81, c});
    Append({0x04, 0x86, c, 0x7F});
    StoreIndex();
    return;
  }
  const int64_t s = SequenceOf(code);
  if (s < 0) return;
  // Arguments follow the kind byte, so arg(0) is the sequence's second byte.
  auto arg = [this, s](int n) { return MainByte(uint64_t(s) + 1 + uint64_t(n)); };
  const uint8_t a0 = arg(0);
  switch (MainByte(uint64_t(s))) {
    case 0:
      // The slot is found by the low 7 bits but keeps the whole byte, because StopStep must send
      // back the value that was started.
      slots_[a0 & 0x7F] = a0;
      Append({0x03, 0x81, a0});
      Append({0x04, 0x86, a0, arg(1)});
      // With a0 = 0x85 the second message goes to 0x85 and this one repeats it for 0x05.
      if (a0 >= 0x80) Append({0x04, 0x86, uint8_t(a0 & 0x7F), arg(1)});
      break;
    case 1:
      slots_[a0 & 0x7F] = a0;
      Append({0x03, 0x81, a0});
      Append({0x04, 0x86, a0, arg(1)});
      Append({0x04, 0x88, a0, arg(2)});
      break;
    case 2: {
      const int p = PairSlot(a0, arg(2));
      if (p < 0) return;
      // A nonzero slot still holds a value from an earlier start, which is released before the new
      // one replaces it.
      if (slots_[p] != 0) Append({0x05, 0x8F, a0, arg(2), slots_[p]});
      Append({0x06, 0x8D, a0, arg(2), arg(3), arg(4)});
      Append({0x06, 0x8E, a0, arg(2), arg(5), arg(1)});
      // The value, not the code, is remembered, so the release names exactly what was started.
      slots_[p] = arg(5);
      break;
    }
    case 3:
      // Here a0 is a count and the bytes after it go out unchanged; with a0 = 3 they are arguments
      // 1 to 3. No slot is taken, so StopStep sends nothing for this kind.
      for (int i = 1; i <= a0; ++i) Append(arg(i));
      break;
    default: return;
  }
  StoreIndex();
}

// Reads the old code's sequence again to find its slot, then stops the value held there. The slot
// is cleared, so a second stop of the same code sends nothing.
void TaitoF3Driver::StopStep(uint32_t code) {
  if (table_ == 0) {
    const uint8_t c = uint8_t(code);
    Append({0x04, 0x86, c, 0x00});
    Append({0x03, 0x82, c});
    StoreIndex();
    return;
  }
  const int64_t s = SequenceOf(code);
  if (s < 0) return;
  const uint8_t kind = MainByte(uint64_t(s));
  const uint8_t a0 = MainByte(uint64_t(s) + 1);
  if (kind == 0 || kind == 1) {
    const uint8_t v = slots_[a0 & 0x7F];
    if (v == 0) return;
    slots_[a0 & 0x7F] = 0;
    Append({0x04, 0x86, v, 0x00});
    Append({0x03, 0x82, v});
  } else if (kind == 2) {
    const uint8_t a2 = MainByte(uint64_t(s) + 3);
    const int p = PairSlot(a0, a2);
    // An empty slot means nothing to release, and returning here leaves the ring position
    // untouched.
    if (p < 0 || slots_[p] == 0) return;
    const uint8_t v = slots_[p];
    slots_[p] = 0;
    Append({0x05, 0x8F, a0, a2, v});
  } else {
    return;
  }
  StoreIndex();
}

// ---- Bus -------------------------------------------------------------------------

uint32_t TaitoF3Driver::Read16(uint32_t address) { return instance_ ? instance_->bus_.Read16(address) : 0xFFFF; }

uint32_t TaitoF3Driver::Read8(uint32_t address) { return instance_ ? instance_->bus_.Read8(address) : 0xFF; }

void TaitoF3Driver::Write16(uint32_t address, uint32_t value) {
  if (instance_) instance_->bus_.Write16(address, value);
}

void TaitoF3Driver::Write8(uint32_t address, uint32_t value) {
  if (instance_) instance_->bus_.Write8(address, value);
}

uint32_t TaitoF3Driver::DuartRead8(uint32_t address) {
  return instance_ ? instance_->duart_.ReadRegister(Duart68681Timer::RegisterOf(address)) : 0xFF;
}

uint32_t TaitoF3Driver::DuartRead16(uint32_t address) {
  return instance_ ? instance_->duart_.ReadRegister(Duart68681Timer::RegisterOf(address), true) : 0xFFFF;
}

// The timer, mask and vector registers go to the DUART object; the other register numbers are
// treated as output port commands.
void TaitoF3Driver::DuartWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const int reg = Duart68681Timer::RegisterOf(address);
  const uint8_t data = uint8_t(value);
  switch (reg) {
    case Duart68681Timer::kAuxControl:
    case Duart68681Timer::kStatusMask:
    case Duart68681Timer::kPresetHigh:
    case Duart68681Timer::kPresetLow:
    case Duart68681Timer::kVector:
      instance_->duart_.WriteRegister(reg, data);
      break;
    default:
      instance_->WriteOutputPort(reg, data);
      break;
  }
}

// Register 15 clears output bits, every other one that reaches here sets
// them; bit 6 runs the ES5510.
void TaitoF3Driver::WriteOutputPort(int reg, uint8_t value) {
  // The bits build up over several writes: 0x41 set and then 0x01 cleared leaves 0x40, and the
  // ES5510 keeps running.
  if (reg == Duart68681Timer::kStopCounter)
    output_bits_ = uint8_t(output_bits_ & ~value);
  else
    output_bits_ = uint8_t(output_bits_ | value);
  // The line is a halt signal, so the run bit is inverted: 0 lets the ES5510 run and 1 stops it.
  esp_->HaltLine = (output_bits_ & kEspRunBit) ? 0 : 1;
}
