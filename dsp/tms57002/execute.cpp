// The execution cycle: one instruction word per cycle, with the two-cycle
// multiplier delay and one unit of an external transfer per cycle, over the
// compiled words (Execute) or the decoded chains step by step (WalkChains,
// the reference); and the multiplier-output and external-address services
// that the instructions share.
#include <algorithm>

#include "dsp/tms57002/operations.h"
#include "dsp/tms57002/tms57002.h"

namespace {

// Where unit i of an external word sits in it, and whether it is the last.
struct Unit {
  int shift;     // lowest bit of the unit in the word; negative: none
  uint32_t mask; // 0xFF or 0xF
  bool last;
};

Unit unit_of(uint32_t st0, int32_t i) {
  const bool word24 = st0 & TMS57002::kExtWord24;
  const bool byte_wide = st0 & TMS57002::kExtByteWide;
  const uint32_t u = uint32_t(i);
  if (word24 && byte_wide) return {16 - 8 * int(u % 4), 0xFF, u % 4 == 2};
  if (word24) return {20 - 4 * int(u % 8), 0xF, u % 8 == 5};
  if (byte_wide) return {16 - 8 * int(u % 2), 0xFF, u % 2 == 1};
  return {20 - 4 * int(u % 4), 0xF, u % 4 == 3};
}

}  // namespace

void TMS57002::Execute(int32_t cycles) {
  CyclesLeft = cycles;
  if (cycles < 1) return;
  // The counters no operation touches stay local; RepeatNext, set only by
  // REP, is back to 0 at the end of every cycle.
  int32_t left = cycles;
  uint8_t repeat = RPT;
  int position = -1;  // every call starts with a lookup
  for (;;) {
    const uint32_t flags = CoreFlags;
    if (flags & (kIdle | kProgramLoadMode)) {
      left = 0;
      break;
    }
    if (position < 0) position = DecodeAt(PC);
    const Word& w = Words[position];

    // Words that do nothing, with no transfer, repetition or branch
    // pending: their cycles only move the multiplier delay and PC. (A jump
    // repeated leaves its branch pending into the last repetition, which
    // takes it; a call ending inside the repetitions goes on at the target.)
    // Words that change only ST1, CA and ID, under the same conditions, in
    // one move, unless a conditional jump that ends them is taken.
    if ((w.idle_run | w.control_run) != 0 && !(flags & (kExtReadBusy | kExtWriteBusy | kBranchTaken)) &&
        repeat == 0) {
      if (w.idle_run != 0) {
        const int32_t run = std::min(int32_t(w.idle_run), left);
        MacDelay2 = run >= 2 ? MAC : MacDelay1;
        MacDelay1 = MAC;
        PC = uint8_t(PC + run);
        left -= run;
        if (left < 1) break;
        position = w.after_run;
        continue;
      }
      const int32_t run = w.control_run;
      if (run <= left) {
        const int next = RunControl(position, run < left);
        if (next != kControlJumpTaken) {
          left -= run;
          if (left < 1) break;
          position = next;
          continue;
        }
      }
    }

    if (flags & kExtReadBusy)
      ExtReadStep();
    else if (flags & kExtWriteBusy)
      ExtWriteStep();

    MacDelay2 = MacDelay1;
    MacDelay1 = MAC;

    if (w.count > 0) {
      w.ops[0](*this, w.param);
      if (w.count > 1) w.ops[1](*this, w.param);
    }
    if (w.increments & tms57002::kIncCA) CA = uint8_t(CA + 1);
    if (w.increments & tms57002::kIncID) ID = uint8_t(ID + 1);
    --left;

    if (repeat != 0) {
      --repeat;  // the same word again
    } else if (CoreFlags & kBranchTaken) {
      CoreFlags &= ~kBranchTaken;
      position = -1;
    } else {
      PC = uint8_t(PC + 1);
      position = w.next;
    }
    if (RepeatNext != 0) {
      repeat = RepeatNext;
      RepeatNext = 0;
    }
    if (left < 1) break;
  }
  CyclesLeft = left;
  RPT = repeat;
}

int TMS57002::RunControl(int position, bool goes_on) {
  const ControlRun& r = Controls[position];
  const uint32_t st1 = (ST1 & r.st1_and) | r.st1_or;
  bool taken = false;
  switch (r.end) {
    case kRunJnz: taken = AAC != 0; break;
    case kRunJgt: taken = AAC > 0; break;
    case kRunJlt: taken = AAC < 0; break;
    case kRunJov: taken = st1 & kAccOverflow; break;
    default: break;
  }
  if (taken) return kControlJumpTaken;
  const int32_t run = Words[position].control_run;
  ST1 = st1;
  CA = uint8_t((CA & r.ca_keep) + r.ca_add);
  ID = uint8_t((ID & r.id_keep) + r.id_add);
  MacDelay2 = run >= 2 ? MAC : MacDelay1;
  MacDelay1 = MAC;
  PC = r.end == kRunJump ? r.target : uint8_t(PC + run);
  if (!goes_on) return -1;
  return r.end == kRunLinked ? r.after : Resume(position);
}

int TMS57002::Resume(int run_start) {
  ControlRun& w = Controls[run_start];
  const uint32_t key = ST1 & kDecodeKeyMask;
  if (w.resume_position >= 0 && w.resume_key == key) return w.resume_position;
  const uint32_t flushes = CacheFlushes;
  const int position = DecodeAt(PC);
  if (CacheFlushes == flushes) {  // else the run's record is gone
    w.resume_position = int16_t(position);
    w.resume_key = key;
  }
  return position;
}

void TMS57002::WalkChains(int32_t cycles) {
  CyclesLeft = cycles;
  if (cycles < 1) return;
  const Step* steps = DecodeCache.steps;
  int position = -1;  // chain position; every call starts with a lookup
  while (!(CoreFlags & (kIdle | kProgramLoadMode))) {
    if (position < 0) position = DecodeAt(PC);
    const int word_start = position;

    if (CoreFlags & kExtReadBusy)
      ExtReadStep();
    else if (CoreFlags & kExtWriteBusy)
      ExtWriteStep();

    MacDelay2 = MacDelay1;
    MacDelay1 = MAC;

    int s = position;
    while (!tms57002::is_end(steps[s].code)) {
      RunStep(steps[s]);
      if (steps[s].next < 0) break;
      s = steps[s].next;
    }
    const uint16_t increments = tms57002::is_end(steps[s].code) ? uint16_t(steps[s].code - tms57002::kEndNone) : 0;
    if (increments & 1) CA = uint8_t(CA + 1);
    if (increments & 2) ID = uint8_t(ID + 1);
    --CyclesLeft;

    if (RPT != 0) {
      --RPT;
      position = word_start;
    } else if (CoreFlags & kBranchTaken) {
      CoreFlags &= ~kBranchTaken;
      position = -1;
    } else {
      PC = uint8_t(PC + 1);
      position = steps[s].next;
    }
    if (RepeatNext != 0) {
      RPT = RepeatNext;
      RepeatNext = 0;
    }
    if (CyclesLeft < 1) return;
  }
  CyclesLeft = 0;
}

int64_t TMS57002::MacOutputRounded() {
  return tms57002::mac_rounded(MacDelay2, MacOutShift(), MacRound(), ST1 & kMacSaturate, ST1);
}

int64_t TMS57002::MacOutputPlain() {
  return tms57002::mac_plain(MacDelay2, MacOutShift(), ST1 & kMacSaturate, ST1);
}

uint32_t TMS57002::ComputeExtAddress() const {
  static constexpr uint32_t kSizeMask[4] = {0xFFFF, 0x3FFFF, 0xFFFFF, 0};
  const uint32_t w = (ST0 & kExtWord24) ? 4 : 2;
  const uint32_t n = (ST0 & kExtByteWide) ? 1 : 2;
  return ((XOA + XBA) * w * n) & kSizeMask[(ST0 >> kExtSizeShift) & 3];
}

void TMS57002::StartExtRead() {
  ExtAddress = int32_t(ComputeExtAddress());
  CoreFlags |= kExtReadBusy;
}

void TMS57002::StartExtWrite() {
  ExtAddress = int32_t(ComputeExtAddress());
  CoreFlags |= kExtWriteBusy;
}

// ExtSize 2 admits addresses up to 0xFFFFF; the store holds 0x40000 units,
// which the addresses beyond it wrap onto.
static inline uint32_t store_index(int32_t address) {
  return uint32_t(address) & (TMS57002::kExternalUnits - 1);
}

void TMS57002::ExtWriteStep() {
  const Unit u = unit_of(ST0, ExtAddress);
  if (u.shift >= 0) ExternalMemory[store_index(ExtAddress)] = uint8_t((XWR >> u.shift) & u.mask);
  if (u.last) {
    CoreFlags &= ~kExtWriteBusy;
    ExtAddress = 0;
  } else {
    ++ExtAddress;
  }
}

void TMS57002::ExtReadStep() {
  const Unit u = unit_of(ST0, ExtAddress);
  if (u.shift >= 0) {
    const uint32_t v = ExternalMemory[store_index(ExtAddress)] & u.mask;
    ExtReadAssembly = (ExtReadAssembly & ~(u.mask << u.shift)) | v << u.shift;
  }
  if (!u.last) {
    ++ExtAddress;
    return;
  }
  if (!(ST0 & kExtWord24)) ExtReadAssembly &= 0x00FFFF00u;
  XRD = ExtReadAssembly;
  CoreFlags &= ~kExtReadBusy;
  ExtAddress = 0;
}
