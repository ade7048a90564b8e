/*
 * Bytes from the host collect in HST, with HIDX as the position, and the two load lines decide
 * whether a full word goes to the status registers and program, straight to coefficient memory, or
 * into a queue for the running program. ReadCoefficient empties that queue as the program reads
 * coefficients. Words going back to the host use the same HST and HIDX. ProcessSample exchanges
 * samples and sets up the pointers for the next pass.
 */
#include "dsp/tms57002/tms57002.h"

#include <cstring>

namespace {

constexpr uint32_t kSt0ResetMask = 0x3FEF;      // bits 0-3 and 5-13
constexpr uint32_t kSt1ResetMask = 0x1F99EF;    // bits 0-3, 5-8, 11-12, 15-20
constexpr uint32_t kXbaMask = (1u << 19) - 1;

}  // namespace

TMS57002::TMS57002() {
  CoreFlags = kIdle;
  FlushCache();
}

TMS57002::~TMS57002() = default;

void TMS57002::NotifyEmpty() {
  if (EmptyCallback) EmptyCallback(GetEmptyLine());
}

// Memories, accumulators, the load-line modes and the status bits outside the two masks survive a
// reset.
void TMS57002::Reset() {
  CoreFlags &= ~(kLoadStageMask | kExtReadBusy | kExtWriteBusy | kBranchTaken | kHostWordPending | kUpdatePending);
  CoreFlags |= kIdle;
  ST0 &= ~kSt0ResetMask;
  ST1 &= ~kSt1ResetMask;
  PC = CA = ID = BA0 = BA1 = 0;
  HIDX = 0;
  FifoWrite = FifoRead = 0;
  NotifyEmpty();
  XOA = XBA = 0;
  FlushCache();
}

void TMS57002::DataWrite(uint8_t data) {
  switch (CoreFlags & (kProgramLoadMode | kCoefLoadMode)) {
    case 0:
      // With neither line low the byte is dropped, and a half-sent update has to start again from
      // its address byte.
      HIDX = 0;
      CoreFlags &= ~kUpdateAddressTaken;
      return;
    case kProgramLoadMode: {
      // A word begun in another mode is dropped: program words have three bytes.
      if (HIDX >= 3) HIDX = 0;
      HST[HIDX++] = data;
      if (HIDX < 3) return;
      HIDX = 0;
      const uint32_t w = uint32_t(HST[0]) << 16 | uint32_t(HST[1]) << 8 | HST[2];
      switch (CoreFlags & kLoadStageMask) {
        case 0:
          ST0 = w;
          CoreFlags = (CoreFlags & ~kLoadStageMask) | kLoadStageST1;
          break;
        case kLoadStageST1:
          ST1 = w;
          CoreFlags = (CoreFlags & ~kLoadStageMask) | kLoadStageProgram;
          break;
        case kLoadStageProgram:
          ProgramMemory[PC] = w;
          PC = uint8_t(PC + 1);
          break;
        default: break;  // stage 3 drops the word
      }
      return;
    }
    case kCoefLoadMode: {
      // The flag is cleared after each word, so every update takes five bytes: the address, then
      // four data bytes, high byte first.
      if (!(CoreFlags & kUpdateAddressTaken)) {
        UpdateAddress = data;
        CoreFlags |= kUpdateAddressTaken;
        HIDX = 0;
        return;
      }
      if (HIDX >= 4) HIDX = 0;
      HST[HIDX++] = data;
      if (HIDX < 4) return;
      CoreFlags &= ~kUpdateAddressTaken;
      UpdateFifo[FifoWrite] = uint32_t(HST[0]) << 24 | uint32_t(HST[1]) << 16 | uint32_t(HST[2]) << 8 | HST[3];
      FifoWrite = uint8_t((FifoWrite + 1) % kFifoSize);
      HIDX = 1;
      NotifyEmpty();
      return;
    }
    default: {  // both lines: 4-byte words into CoefficientMemory[CA]
      if (HIDX >= 4) HIDX = 0;
      HST[HIDX++] = data;
      if (HIDX < 4) return;
      HIDX = 0;
      CoefficientMemory[CA] = uint32_t(HST[0]) << 24 | uint32_t(HST[1]) << 16 | uint32_t(HST[2]) << 8 | HST[3];
      CA = uint8_t(CA + 1);
      return;
    }
  }
}

uint8_t TMS57002::DataRead() {
  if (!(CoreFlags & kHostWordPending)) return 0xFF;
  if (HIDX >= 4) HIDX = 0;
  const uint8_t b = HST[HIDX++];
  if (HIDX == 4) {
    HIDX = 0;
    CoreFlags &= ~kHostWordPending;
  }
  return b;
}

void TMS57002::SetProgramLoadLine(int state) {
  if (state != 0) {
    CoreFlags &= ~kProgramLoadMode;
    return;
  }
  // Only the change to low restarts loading at ST0; repeating the low level leaves a load in
  // progress alone.
  if (CoreFlags & kProgramLoadMode) return;
  CoreFlags |= kProgramLoadMode;
  HIDX = 0;
  CoreFlags &= ~kLoadStageMask;
  PC = 0;
  CA = 0;
}

void TMS57002::SetCoefficientLoadLine(int state) {
  if (state != 0) {
    CoreFlags &= ~kCoefLoadMode;
    return;
  }
  if (CoreFlags & kCoefLoadMode) return;
  CoreFlags |= kCoefLoadMode;
  HIDX = 0;
}

uint32_t TMS57002::ReadCoefficient(uint8_t a) {
  // A read of UpdateAddress starts the update, and the flag then holds until the queue is empty.
  // With two words queued for 0x10, the read of 0x10 takes the first and the next read takes the
  // second, whatever its address.
  if (a == UpdateAddress && FifoWrite != FifoRead) CoreFlags |= kUpdatePending;
  if (CoreFlags & kUpdatePending) {
    // Queued host values go to consecutive reads from the update address on.
    CoefficientMemory[a] = UpdateFifo[FifoRead];
    FifoRead = uint8_t((FifoRead + 1) % kFifoSize);
    NotifyEmpty();
    if (FifoWrite == FifoRead) CoreFlags &= ~kUpdatePending;
    return CoefficientMemory[a];
  }
  const uint32_t w = CoefficientMemory[a];
  // For 0x12345678, mode 1 gives 0x12340000 and mode 2 gives 0x56780000. A value just taken from
  // the queue has already returned whole.
  switch (CoefReadMode()) {
    case 1: return w & 0xFFFF0000u;
    case 2: return w << 16;
    default: return w;
  }
}

void TMS57002::CoefficientToHost(uint8_t address) {
  // Returning before the read keeps the uncollected word and uses up no queued update.
  if (CoreFlags & kHostWordPending) return;
  const uint32_t v = ReadCoefficient(address);
  HST[0] = uint8_t(v >> 24);
  HST[1] = uint8_t(v >> 16);
  HST[2] = uint8_t(v >> 8);
  HST[3] = uint8_t(v);
  CoreFlags |= kHostWordPending;
  HIDX = 0;
}

void TMS57002::ProcessSample(const int32_t* const inputs[4], int32_t outputs[4]) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t slot = inputs && inputs[i] ? uint32_t(*inputs[i]) : 0;
    SerialIn[i] = (ST0 & kInput16) ? int32_t((slot & 0xFFFF) << 8) : int32_t(slot & 0xFFFFFF);
    // Sent before the new pass runs, so these are earlier results: 0x800000 becomes -32768.
    if (outputs) outputs[i] = int16_t(uint32_t(SerialOut[i]) >> 8);
  }
  // While loading, PC is the program write position and must not be cleared here.
  if (CoreFlags & kProgramLoadMode) return;
  PC = CA = ID = 0;
  if (!(ST0 & kBaseHold)) {
    BA0 = uint8_t(BA0 - 1);
    BA1 = uint8_t(BA1 + 1);
  }
  XBA = (XBA - 1) & kXbaMask;
  ST1 &= ~(kAccOverflow | kMacOverflow);
  CoreFlags &= ~kIdle;
}
