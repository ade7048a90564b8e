/*
 * Turns the host's byte-wide accesses into the processor's 24-bit and 48-bit values. Bytes gather
 * in latches, high byte at the lowest register number, and a latched value moves only when a
 * command register is written: 15 for delay memory, 128 to fetch, 160, 192 and 224 to store. The
 * data byte of the last four is the number of the register or program word, so the latches must be
 * filled first. Fetches load the same latches that stores send, so a fetch replaces bytes gathered
 * but not yet stored.
 */
#include "dsp/es5510/es5510.h"

#include <cstring>

#include "dsp/es5510/alu.h"

namespace {

using es5510::k24;

// Puts byte d at bit `at` of a latch.
template <typename T>
inline void put_byte(T& latch, int at, uint32_t d) {
  // T(0xFF) widens the mask before the shift: the instruction latch needs shifts up to 40, past
  // the width of an int.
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
  // The memset above bypasses WriteInstruction, so the program and the latches' origin are marked
  // stale here as well.
  ProgramChanged = true;
  for (int16_t& pc : LatchedFrom) pc = -1;
}

int16_t ES5510::GetSerial(int channel) const {
  return channel >= 0 && channel < kSerialChannels ? Serial[channel] : 0;
}

void ES5510::SetSerial(int channel, int32_t value) {
  // The cast keeps the low 16 bits and does not clamp: 0x18000 is stored as -32768.
  if (channel >= 0 && channel < kSerialChannels) Serial[channel] = int16_t(value);
}

uint32_t ES5510::ReadRegister(uint32_t reg) const { return es5510::read_register(*this, reg); }

void ES5510::WriteRegister(uint32_t reg, uint32_t value) { es5510::write_register(*this, reg, value); }

uint8_t ES5510::HostRead(uint32_t reg) {
  switch (reg) {
    case 0: case 1: case 2: return uint8_t(HostRegisterLatch >> (16 - 8 * (reg - kHostRegLatch)));
    case 3: case 4: case 5: case 6: case 7: case 8:
      return uint8_t(HostInstructionLatch >> (40 - 8 * (reg - kHostInstrLatch)));
    // The latch holds the word times 256, so its two bytes sit at bits 16 and 8: word 0x1234 is
    // latched as 0x123400 and reads 0x12, then 0x34.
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
      // Unlike put_byte, this also clears bits 24-31, where a fetch through ReadRegister can leave
      // sign extension.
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
      // Four bits on top of 16 keep the address below kDelayWords. Registers 16 and 17 must be
      // written before this one: 0x12345 goes in as 0x45 to 17, 0x23 to 16, then 0x01 here.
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
      // The two ranges differ: 0-159 loads both latches, 160-191 only the register latch, 192-233
      // neither, and 234-255 the register latch through ReadRegister.
      if (d < uint32_t(kInstructions)) HostInstructionLatch = InstructionMemory[d];
      if (d < uint32_t(kRegisters))
        HostRegisterLatch = GeneralRegisters[d] & k24;
      else if (d >= kSer0R)
        HostRegisterLatch = ReadRegister(d);
      break;
    case kHostWriteInstr:
      // WriteInstruction, not a plain store, so that the program is decoded again before the next
      // step.
      if (d < uint32_t(kInstructions)) WriteInstruction(d, HostInstructionLatch);
      break;
    case kHostWriteBoth:
      if (d < uint32_t(kInstructions)) WriteInstruction(d, HostInstructionLatch);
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
  // The mask keeps the index inside the table: code 9 gives entry 1.
  return kTexts[code & 7];
}

}  // namespace es5510

static_assert(sizeof(int16_t) * ES5510::kDelayWords == 2u << 20, "delay memory is 2 MB");
