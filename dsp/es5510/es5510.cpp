#include "dsp/es5510/es5510.h"

#include <cstring>

namespace {

constexpr uint32_t k24 = 0xFFFFFF;
constexpr uint64_t k48 = 0xFFFFFFFFFFFFull;

inline int64_t sign_extend48(uint64_t v) { return int64_t(v << 16) >> 16; }

// Puts byte d at bit `at` of a latch.
template <typename T>
inline void put_byte(T& latch, int at, uint32_t d) {
  latch = T((latch & ~(T(0xFF) << at)) | (T(d & 0xFF) << at));
}

// Host registers.
enum : uint32_t {
  kHostRegLatch = 0,    // 0-2
  kHostInstrLatch = 3,  // 3-8
  kHostDelayRead = 9,   // 9-10
  kHostDelayWrite = 12, // 12-14
  kHostDelayAddr = 15,  // 15-17; a write of 15 starts the transfer
  kHostControl = 18,
  kHostReadMode = 20,
  kHostChipId = 22,
  kHostHalt = 31,
  kHostFetch = 128,
  kHostWriteRegister = 160,
  kHostWriteInstr = 192,
  kHostWriteBoth = 224,
};

}  // namespace

void ES5510::DelayQueue::Push(int32_t v) {
  if (count == 2) {
    value[0] = value[1];
    value[1] = v;
  } else {
    value[count++] = v;
  }
}

void ES5510::DelayQueue::Pop() {
  value[0] = value[1];
  if (count > 0) --count;
}

ES5510::ES5510() = default;
ES5510::~ES5510() = default;

void ES5510::Reset() {
  PC = 0;
  std::memset(GeneralRegisters, 0, sizeof GeneralRegisters);
  std::memset(InstructionMemory, 0, sizeof InstructionMemory);
  std::memset(DelayMemory, 0, sizeof DelayMemory);
  RunState = kHalted;
  std::memset(Serial, 0, sizeof Serial);
  HostDelayWriteLatch = HostDelayReadLatch = HostDelayAddress = HostRegisterLatch = 0;
  HostInstructionLatch = 0;
  HostReadMode = 0;
  HostControl = 0;
  MemCurrent = MemPrevious = MemSecondPrevious = MemStage{};
}

int16_t ES5510::GetSerial(int channel) const {
  return channel >= 0 && channel < kSerialChannels ? Serial[channel] : 0;
}

void ES5510::SetSerial(int channel, int32_t value) {
  if (channel >= 0 && channel < kSerialChannels) Serial[channel] = int16_t(value);
}

// Memory size: n = the run of ones from bit 0. Addresses keep their upper
// 24 - n bits and step by 2^n.
void ES5510::SetMemorySize(uint32_t value) {
  int n = 0;
  while (n < 24 && ((value >> n) & 1)) ++n;
  MemShift = uint8_t(n);
  MemHighMask = ~(k24 >> (24 - n)) & k24;
  MemIncrement = 1u << n;
}

uint32_t ES5510::ReadRegister(uint32_t reg) const {
  reg &= 0xFF;
  if (reg < uint32_t(kRegisters)) return GeneralRegisters[reg];
  if (reg >= kSer0R && reg < kSer0R + kSerialChannels) return uint32_t(int32_t(Serial[reg - kSer0R]) * 256);
  const bool negative = MacAccumulator < 0;
  switch (reg) {
    case kMacL:
      if (MacSaturated) return negative ? k24 : 0;
      return uint32_t(MacAccumulator) & k24;
    case kMacH:
      if (MacSaturated) return negative ? 0xFF800000u : 0x7FFFFFu;
      return uint32_t(MacAccumulator >> 24) & k24;
    case kDil: return uint32_t(DelayIn);
    case kDlength: return DelayLength;
    case kAbase: return ABASE;
    case kBbase: return BBASE;
    case kDbase: return DBASE;
    case kSigreg: return SignalRegister;
    case kCcr: return uint32_t(int32_t(int8_t(CCR)));
    case kCmr: return uint32_t(int32_t(int8_t(CMR)));
    case kMinusOne: return k24;
    case kMin: return 0xFF800000u;
    case kMax: return 0x7FFFFFu;
    default: return 0;
  }
}

void ES5510::WriteRegister(uint32_t reg, uint32_t value) {
  reg &= 0xFF;
  value &= k24;
  if (reg < uint32_t(kRegisters)) {
    GeneralRegisters[reg] = value;
    return;
  }
  if (reg >= kSer0R && reg < kSer0R + kSerialChannels) {
    Serial[reg - kSer0R] = int16_t(value >> 8);
    return;
  }
  switch (reg) {
    case kMacL:
      MacAccumulator = sign_extend48((uint64_t(MacAccumulator) & ~uint64_t(k24) & k48) | value);
      break;
    case kMacH:
      MacAccumulator = sign_extend48((uint64_t(value) << 24) | (uint64_t(MacAccumulator) & k24));
      MacSaturated = false;
      break;
    case kDil: SetMemorySize(value); break;
    case kDlength: DelayLength = value; break;
    case kAbase: ABASE = value; break;
    case kBbase: BBASE = value; break;
    case kDbase: DBASE = value; break;
    case kSigreg: SignalRegister = value; break;
    case kCcr: CCR = uint8_t(value); break;
    case kCmr: CMR = uint8_t(value); break;
    default: break;
  }
}

uint8_t ES5510::HostRead(uint32_t reg) {
  switch (reg) {
    case 0: case 1: case 2: return uint8_t(HostRegisterLatch >> (16 - 8 * (reg - kHostRegLatch)));
    case 3: case 4: case 5: case 6: case 7: case 8:
      return uint8_t(HostInstructionLatch >> (40 - 8 * (reg - kHostInstrLatch)));
    case 9: case 10: return uint8_t(HostDelayReadLatch >> (16 - 8 * (reg - kHostDelayRead)));
    case 12: case 13: return uint8_t(HostDelayWriteLatch >> (16 - 8 * (reg - kHostDelayWrite)));
    case 14: return 0xFF;
    case 15: case 16: case 17: return uint8_t(HostDelayAddress >> (16 - 8 * (reg - kHostDelayAddr)));
    case kHostControl: return HostControl;
    case kHostChipId: return 0x27;
    default: return 0;
  }
}

void ES5510::HostWrite(uint32_t reg, uint32_t data) {
  const uint32_t d = data & 0xFF;
  switch (reg) {
    case 0:
      HostRegisterLatch = (HostRegisterLatch & 0xFFFF) | d << 16;
      break;
    case 1: case 2: put_byte(HostRegisterLatch, int(16 - 8 * (reg - kHostRegLatch)), d); break;
    case 3: case 4: case 5: case 6: case 7: case 8:
      put_byte(HostInstructionLatch, int(40 - 8 * (reg - kHostInstrLatch)), d);
      break;
    case 12:
      HostDelayWriteLatch = (HostDelayWriteLatch & 0xFFFF) | d << 16;
      break;
    case 13: case 14: put_byte(HostDelayWriteLatch, int(16 - 8 * (reg - kHostDelayWrite)), d); break;
    case kHostDelayAddr:
      HostDelayAddress = (HostDelayAddress & 0xFFFF) | (d & 0xF) << 16;
      if (HostReadMode)
        HostDelayReadLatch = uint32_t(int32_t(DelayMemory[HostDelayAddress]) * 256);
      else
        DelayMemory[HostDelayAddress] = int16_t(HostDelayWriteLatch >> 8);
      break;
    case 16: case 17: put_byte(HostDelayAddress, int(16 - 8 * (reg - kHostDelayAddr)), d); break;
    case kHostControl:
      if (d & 2) std::memset(DelayMemory, 0, sizeof DelayMemory);
      HostControl |= uint8_t(d & 1);  // bits are only ever set here
      break;
    case kHostReadMode: HostReadMode = uint8_t(d & 0x80); break;
    case kHostHalt:
      if (HaltLine) RunState = kHalted;
      break;
    case kHostFetch:
      if (d < uint32_t(kInstructions)) HostInstructionLatch = InstructionMemory[d];
      if (d < uint32_t(kRegisters))
        HostRegisterLatch = GeneralRegisters[d] & k24;
      else if (d >= kSer0R)
        HostRegisterLatch = ReadRegister(d);
      break;
    case kHostWriteInstr:
      if (d < uint32_t(kInstructions)) InstructionMemory[d] = HostInstructionLatch & k48;
      break;
    case kHostWriteBoth:
      if (d < uint32_t(kInstructions)) InstructionMemory[d] = HostInstructionLatch & k48;
      WriteRegister(d, HostRegisterLatch);
      break;
    case kHostWriteRegister: WriteRegister(d, HostRegisterLatch); break;
    default: break;
  }
}

namespace es5510 {

const char* ram_control_text(uint8_t code) {
  static constexpr const char* kTexts[8] = {
      "Read Delay+%06x",   "Write Delay+%06x", "Read Table A+%06x",
      "Write Table A+%06x", "Read Table B+%06x", "Read Delay+%06x and Dump FIFO",
      "Read from I/O at %06x", "Write to I/O at %06x",
  };
  return kTexts[code & 7];
}

}  // namespace es5510

static_assert(sizeof(int16_t) * ES5510::kDelayWords == 2u << 20, "delay memory is 2 MB");
