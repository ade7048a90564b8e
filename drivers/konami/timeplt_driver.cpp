#include "drivers/konami/timeplt_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variants 0 to 6 in this order.
constexpr const char* kSubtypes[] = {"timeplt", "rocnrope", "pooyan", "frogger", "scramble", "hustler", "locomotn"};
// Indexed by variant, so the order must match kSubtypes and the Variant enum.
constexpr const char* kTitles[] = {"TIME PILOT", "ROC'N ROPE", "POOYAN", "FROGGER",
                                   "SCRAMBLE",   "VIDEO HUSTLER", "LOCO MOTION"};
constexpr int kPsgMix = 256;

#define TIMEPLT_PSG1 {"psg1_mix", kPsgMix, "AY-3-8910 #1 mixing level"}
#define TIMEPLT_PSG2 {"psg2_mix", kPsgMix, "AY-3-8910 #2 mixing level"}
const ssDriverTypeRecord kRecords[] = {
    {kTag, "timeplt", {"TIME PILOT", "TUTANKHAM"}, {{"code", "program code"}}, {TIMEPLT_PSG1, TIMEPLT_PSG2}},
    {kTag, "rocnrope", {"ROC'N ROPE"}, {{"code", "program code"}}, {TIMEPLT_PSG1, TIMEPLT_PSG2}},
    {kTag, "pooyan", {"POOYAN"}, {{"code", "program code"}}, {TIMEPLT_PSG1, TIMEPLT_PSG2}},
    {kTag, "frogger", {"FROGGER"}, {{"code", "program code"}}, {TIMEPLT_PSG1}},
    {kTag, "scramble", {"SCRAMBLE", "SUPER COBRA"}, {{"code", "program code"}}, {TIMEPLT_PSG1, TIMEPLT_PSG2}},
    {kTag, "hustler", {"VIDEO HUSTLER"}, {{"code", "program code"}}, {TIMEPLT_PSG1}},
    {kTag, "locomotn", {"LOCO MOTION"}, {{"code", "program code"}}, {TIMEPLT_PSG1}},
    {},
};
#undef TIMEPLT_PSG1
#undef TIMEPLT_PSG2

using Entry = uint8_t[TimePilotDriver::kSequenceEntry];

// Code sequences: each entry's bytes in the order the sound program reads
// them, the played code first, ended by 0xFF; a table ends at an entry whose
// first byte is 0.
constexpr Entry kRocnRopeSequences[] = {
    {0x80, 0x09, 0x0A, 0xFF},
    {0x81, 0x1F, 0x1E, 0x1D, 0x1C, 0x1B, 0x1A, 0x19, 0xFF},
    {0x82, 0x20, 0x1E, 0x1D, 0x1C, 0xFF},
    {0x83, 0x21, 0x1E, 0x1D, 0x1C, 0xFF},
    {0x84, 0x22, 0x1E, 0x1D, 0x1C, 0xFF},
    {0x85, 0x23, 0x1E, 0x1D, 0x1C, 0xFF},
    {0x86, 0x27, 0x1E, 0x1D, 0x1C, 0x1B, 0x1A, 0x19, 0xFF},
    {0x87, 0x2A, 0x1E, 0xFF},
    {0x88, 0x24, 0x1E, 0x1D, 0x1C, 0x1B, 0x1A, 0x19, 0xFF},
    {0x89, 0x28, 0x1E, 0x1D, 0x1C, 0x1B, 0x1A, 0x19, 0xFF},
    {0x8A, 0x29, 0x1E, 0x1D, 0x1C, 0x1B, 0x1A, 0x19, 0xFF},
    {},
};

// Bytes of 0x80 and up inside an entry go out as they are and are not looked up again: code 0x81
// gives the reads 0x81, 0x95, 0x03, 0x11.
constexpr Entry kPooyanSequences[] = {
    {0x80, 0x95, 0x10, 0xFF},
    {0x81, 0x95, 0x03, 0x11, 0xFF},
    {0x82, 0x96, 0x97, 0x18, 0x15, 0xFF},
    {0x83, 0x19, 0x15, 0xFF},
    {0x84, 0x1A, 0x15, 0x16, 0x17, 0xFF},
    {0x85, 0x1B, 0x15, 0x16, 0x17, 0xFF},
    {0x86, 0x82, 0x1C, 0x15, 0x16, 0x17, 0xFF},
    {0x87, 0x1C, 0x15, 0x16, 0x17, 0xFF},
    {0x88, 0x1D, 0x15, 0x16, 0x17, 0xFF},
    {0x89, 0x1E, 0x15, 0x16, 0x17, 0xFF},
    {0x8A, 0x1F, 0x15, 0x16, 0x17, 0xFF},
    {0x8B, 0x20, 0x15, 0x16, 0x17, 0xFF},
    {0x8C, 0x21, 0x15, 0x16, 0x17, 0xFF},
    {0x8D, 0x22, 0x15, 0x16, 0x17, 0xFF},
    {0x8E, 0x23, 0x15, 0x16, 0x17, 0xFF},
    {0x8F, 0x24, 0x15, 0x16, 0x17, 0xFF},
    {0x90, 0x25, 0x15, 0x16, 0x17, 0xFF},
    {0x91, 0x26, 0x15, 0x16, 0x17, 0xFF},
    {0x92, 0x27, 0x15, 0xFF},
    {0x93, 0x28, 0x15, 0x16, 0x17, 0xFF},
    {0x94, 0x29, 0x15, 0x16, 0x17, 0xFF},
    {0x95, 0x82, 0x03, 0xFF},
    {0x96, 0x82, 0x95, 0xFF},
    {},
};

// The zero in second place is data and is sent to the program; the table's end is tested on an
// entry's first byte alone.
constexpr Entry kHustlerSequences[] = {
    {0x80, 0x00, 0x09, 0x0A, 0x0B, 0xFF},
    {0x81, 0x00, 0x0C, 0x0D, 0xFF},
    {0x82, 0x00, 0x08, 0x10, 0x70, 0xFF},
    {},
};

// A code past the last entry, such as 0x84, finds no match here and is sent as a plain code.
constexpr Entry kLocomotionSequences[] = {
    {0x80, 0x00, 0x11, 0x12, 0x13, 0x14, 0xFF},
    {0x81, 0x00, 0x15, 0x16, 0x17, 0xFF},
    {0x82, 0x00, 0x18, 0x19, 0x1A, 0xFF},
    {0x83, 0x00, 0x1B, 0x1C, 0x1D, 0xFF},
    {},
};

// The sequence table of each variant (null: none).
constexpr const Entry* kSequenceTables[] = {
    nullptr, kRocnRopeSequences, kPooyanSequences, nullptr, nullptr, kHustlerSequences, kLocomotionSequences,
};

// One value per 512 Z80 cycles, so the pattern repeats after 5120 cycles, about 2.9 ms at this
// clock.
constexpr uint8_t kTimerTable[10] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x90, 0xA0, 0xB0, 0xA0, 0xD0};

// These two boards share one AY chip, reached through I/O ports 0x40 and 0x80, and the same memory
// map.
bool IsFroggerShape(int variant) {
  return variant == TimePilotDriver::kFrogger || variant == TimePilotDriver::kHustler;
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(TimePilotDriver, kTag, kSubtypes, kRecords, 0);

// The period comes to about 639 Z80 cycles; OnTimer has no work to do on the tick.
TimePilotDriver::TimePilotDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  pace_ = OwnTimer(kPaceId, kPacePeriod);
}

// 2600 cycles are step 5 and give 0x90; 5120 cycles wrap to step 0.
uint8_t TimePilotDriver::TableTimer(uint64_t cycles) { return kTimerTable[(cycles / 512) % 10]; }

// Builds the port value from a count that wraps every 5120 cycles; bits 1, 2 and 5 are fixed by
// 0x26. At 3000 cycles x is 24000, so h is 1 and y is 3520; of the tested bits of y only bit 11 is
// set, and the result is 0x26 + 0x80 + 0x10 = 0xB6.
uint8_t TimePilotDriver::BitPatternTimer(uint64_t cycles) {
  // Taking the remainder first keeps the product below 40960, so the narrowing to 32 bits loses
  // nothing however long the program has run.
  const uint32_t x = static_cast<uint32_t>((cycles % 5120) * 8);  // (8 x C) mod 40960
  const uint32_t h = x >= 0x5000 ? 1 : 0;
  // Each half of the period restarts y at 0, so bits 6, 4 and 3 repeat their pattern while bit 7
  // tells the halves apart.
  const uint32_t y = h ? x - 0x5000 : x;
  return static_cast<uint8_t>(0x26 | h << 7 | ((y >> 14) & 1) << 6 | ((y >> 11) & 1) << 4 | ((y >> 13) & 1) << 3);
}

// A failed load returns before the CPU is set up. The Z80 must not execute until CreatePsgs has
// filled psg_, because the memory and port handlers use the chips without a null check.
bool TimePilotDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, IsFroggerShape(variant_) ? "AY-3-8910" : "AY-3-8910 x2");
  const int psg1_mix = ssBoardOptionOr(config, "psg1_mix", kPsgMix);
  const int psg2_mix = ssBoardOptionOr(config, "psg2_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // A Z80 in interrupt mode 0 takes 0xFF from the bus as RST 38h.
  vector_ = 0xFF;
  cpu_.Init(&z80_info, &TimePilotDriver::AcknowledgeIrq);
  MapMemory();
  StartCpu();
  ssKonamiClearLines(cpu_);
  CreatePsgs(psg1_mix, psg2_mix);
  return true;
}

// ROM and RAM rows point into image_ at the offset equal to their address, so GetImage shows
// memory as the Z80 sees it. The two port-driven layouts discard the writes of one further range,
// while the default layout puts both AY chips in memory.
void TimePilotDriver::MapMemory() {
  using Row = Z80MapRow;
  uint8_t* m = image_;
  switch (variant_) {
    case kFrogger:
    case kHustler: {
      const Row rows[] = {
          {0x0000, 0x1FFF, Row::kRom, m},
          {0x4000, 0x43FF, Row::kRam, m + 0x4000},
          {0x6000, 0x6FFF, Row::kNone, nullptr, nullptr, &TimePilotDriver::IgnoreWrite},
      };
      MapZ80(rows, std::size(rows), &TimePilotDriver::PortRead, &TimePilotDriver::PortWrite);
      break;
    }
    case kScramble: {
      const Row rows[] = {
          {0x0000, 0x2FFF, Row::kRom, m},
          {0x8000, 0x8FFF, Row::kRam, m + 0x8000},
          {0x9000, 0x9FFF, Row::kNone, nullptr, nullptr, &TimePilotDriver::IgnoreWrite},
      };
      MapZ80(rows, std::size(rows), &TimePilotDriver::PortRead, &TimePilotDriver::PortWrite);
      break;
    }
    default: {
      // Reads and writes of the chip area have separate rows because their ranges differ; the read
      // range ends at 0x6000, the last address HandlerRead answers.
      const Row rows[] = {
          {0x0000, 0x1FFF, Row::kRom, m},
          {0x2000, 0x33FF, Row::kRam, m + 0x2000},
          {0x4000, 0x6000, Row::kNone, nullptr, &TimePilotDriver::HandlerRead},
          {0x4000, 0x8FFF, Row::kNone, nullptr, nullptr, &TimePilotDriver::HandlerWrite},
      };
      MapZ80(rows, std::size(rows), &TimePilotDriver::PortRead, &TimePilotDriver::PortWrite);
      break;
    }
  }
}

// Creates one chip or two and hooks the code and timer to the ports of one of them. On single-chip
// boards psg_[1] stays null and psg2_mix goes unused.
void TimePilotDriver::CreatePsgs(int psg1_mix, int psg2_mix) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool one = IsFroggerShape(variant_);
  const uint32_t clock = (one || variant_ == kScramble) ? kPsgClockFrogger : kPsgClock;
  const int levels[2] = {psg1_mix, psg2_mix};
  for (int i = 0; i < (one ? 1 : 2); ++i) {
    psg_[i] = Own(ssAY8910::Create(0, -1, i + 1, task.GetChipSettings()));
    task.StartChip(psg_[i], levels[i], clock, 0, 0);
  }
  if (one) {
    // Frogger has no sequence table, so it can read the latch directly; Video Hustler needs the
    // sequence reader.
    psg_[0]->SetPortReadHandler(0, variant_ == kFrogger ? &TimePilotDriver::PlainLatchRead
                                                        : &TimePilotDriver::SequenceRead);
    psg_[0]->SetPortReadHandler(1, &TimePilotDriver::BitPatternTimerRead);
    return;
  }
  // Scramble's program takes its code from the second chip. It has no sequence table either, so
  // SequenceRead falls through to the latch there.
  ssAY8910* code_psg = variant_ == kScramble ? psg_[1] : psg_[0];
  code_psg->SetPortReadHandler(0, &TimePilotDriver::SequenceRead);
  code_psg->SetPortReadHandler(1, &TimePilotDriver::TableTimerRead);
}

void TimePilotDriver::OnTimer(int) {}

// Only the low byte counts, so 0x180 plays as 0x80. A match sets sequence_ and leaves latch_
// alone; a code below 0x80, without a table or without a match goes into latch_. A new sequence
// replaces an unfinished one from its first byte.
bool TimePilotDriver::Play(int code) {
  const uint8_t b = static_cast<uint8_t>(code & 0xFF);
  const Entry* table = kSequenceTables[variant_];
  const uint8_t* found = nullptr;
  if (b >= 0x80 && table)
    for (const Entry* e = table; (*e)[0] != 0 && !found; ++e)
      if ((*e)[0] == b) found = *e;
  if (found)
    sequence_ = found;
  else
    latch_ = b;
  vector_ = 0xFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

// Code 0 is below 0x80, so it takes the latch path on every board.
bool TimePilotDriver::Stop() { return Play(0); }

// The read itself is the acknowledgement: the line stays up until the program has fetched the
// code.
uint8_t TimePilotDriver::PlainLatchRead() {
  if (!instance_) return 0xFF;
  instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
  return instance_->latch_;
}

// Hands out one byte per read and keeps the line up while more follow, so that the program comes
// back for the next.
uint8_t TimePilotDriver::SequenceRead() {
  if (!instance_) return 0xFF;
  TimePilotDriver& d = *instance_;
  if (!d.sequence_) {
    d.cpu_.SetLine(0, CPU_LINE_CLEAR);
    return d.latch_;
  }
  const uint8_t value = *d.sequence_++;
  // Looking one byte ahead drops the line together with the last code, and the 0xFF marker is not
  // returned. For code 0x87 the reads give 0x87, 0x2A, 0x1E, and the third one ends the sequence.
  if (*d.sequence_ == 0xFF) {
    d.cpu_.SetLine(0, CPU_LINE_CLEAR);
    d.sequence_ = nullptr;
  }
  return value;
}

uint8_t TimePilotDriver::TableTimerRead() { return instance_ ? TableTimer(instance_->cpu_.ElapsedCycles()) : 0; }

uint8_t TimePilotDriver::BitPatternTimerRead() {
  return instance_ ? BitPatternTimer(instance_->cpu_.ElapsedCycles()) : 0;
}

// Matches exact addresses, without mirrors; the rest of the range reads 0xFF.
uint32_t TimePilotDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0x4000) return instance_->psg_[0]->Read();
  if (a == 0x6000) return instance_->psg_[1]->Read();
  return 0xFF;
}

// The address that reads a chip also takes its Write(1); Write(0) has an address of its own,
// 0x1000 higher.
void TimePilotDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  TimePilotDriver& d = *instance_;
  const uint8_t v = static_cast<uint8_t>(value);
  switch (static_cast<uint16_t>(address)) {
    case 0x4000: d.psg_[0]->Write(1, v); break;
    case 0x5000: d.psg_[0]->Write(0, v); break;
    case 0x6000: d.psg_[1]->Write(1, v); break;
    case 0x7000: d.psg_[1]->Write(0, v); break;
    default: break;
  }
}

void TimePilotDriver::IgnoreWrite(uint32_t, uint32_t) {}

// The Z80 puts a register on the upper half of the port address, so only the low byte is compared.
// A port that no chip claims returns the last value written to it, or 0 before that.
uint8_t TimePilotDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  TimePilotDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  if (IsFroggerShape(d.variant_) && p == 0x40) return d.psg_[0]->Read();
  if (d.variant_ == kScramble && p == 0x20) return d.psg_[0]->Read();
  if (d.variant_ == kScramble && p == 0x80) return d.psg_[1]->Read();
  return d.ports_[p];
}

// Writes claimed by a chip return early and do not reach ports_. On the boards with chips in
// memory every port is plain storage.
void TimePilotDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  TimePilotDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  if (IsFroggerShape(d.variant_)) {
    if (p == 0x40) return d.psg_[0]->Write(1, value);
    if (p == 0x80) return d.psg_[0]->Write(0, value);
  } else if (d.variant_ == kScramble) {
    switch (p) {
      case 0x10: return d.psg_[0]->Write(0, value);
      case 0x20: return d.psg_[0]->Write(1, value);
      case 0x40: return d.psg_[1]->Write(0, value);
      case 0x80: return d.psg_[1]->Write(1, value);
      default: break;
    }
  }
  d.ports_[p] = value;
}

int TimePilotDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}
