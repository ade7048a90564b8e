// The services an X68000 music image asks for through the mailbox at
// 0xE00010: IOCS (0x2F), DOS (0xFF, from the image's F-line handler with the
// exception frame on the supervisor stack), PCM8 (0x22) and MPCM (0x21).
// Every address and count comes from the program and is bounded by the
// image: a copy or a text stops at the image's end, a sample plays only the
// bytes that lie in it.
#include <algorithm>
#include <string>

#include "cpu/env/cpu_info.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/sharp/x68k_driver.h"
#include "drivers/sharp/x68k_pcm8_call.h"
#include "platform/message_box.h"
#include "sound/chips/msm6258.h"
#include "sound/chips/x68_mpcm.h"
#include "sound/chips/x68_pcm8.h"
#include "sound/fm/ym2151.h"

namespace {

constexpr int kD0 = M68K_REG_D0, kD1 = M68K_REG_D0 + 1, kD2 = M68K_REG_D0 + 2, kD3 = M68K_REG_D0 + 3;
constexpr int kA1 = M68K_REG_A0 + 1, kA2 = M68K_REG_A0 + 2;
constexpr uint32_t kTextLimit = 4096;  // longest debugger line taken from memory


// Vector-table addresses and the "no handler" entries the IOCS calls restore.
constexpr uint32_t kOpmVector = 0x10C;     // MFP vector 0x43
constexpr uint32_t kTimerDVector = 0x110;  // 0x44
constexpr uint32_t kVdispVector = 0x134;   // 0x4D
constexpr uint32_t kLevel6Vector = 0x78;   // autovector 30

}  // namespace

int64_t X68kDriver::Reg(int n) const { return cpu_get_int(&m68000_info, CPU_INFO_REGISTER + uint32_t(n)); }

void X68kDriver::SetReg(int n, uint32_t value) {
  cpu_set_int(&m68000_info, CPU_INFO_REGISTER + uint32_t(n), int64_t(value));
}

// Reach is asked before every character, so a text without a terminator ends at the image's edge
// or after kTextLimit bytes.
void X68kDriver::Trace(uint32_t text_address) {
  std::string text;
  for (uint32_t i = 0; i < kTextLimit && Reach(text_address + i, 1); ++i) {
    const uint8_t c = ReadByte(text_address + i);
    if (!c) break;
    text.push_back(char(c));
  }
  plat::debug_output(text.c_str());
}

void X68kDriver::ServiceCall(uint8_t service) {
  switch (service) {
    case kServiceMpcm: MpcmCall(); break;
    case kServicePcm8: Pcm8Call(); break;
    case kServiceIocs: Iocs(); break;
    case kServiceDos: Dos(); break;
    default: break;
  }
}

// ---- IOCS ----------------------------------------------------------------------

void X68kDriver::Iocs() {
  const int call = int(Reg(kD0) & 0xFF);
  const uint32_t d1 = uint32_t(Reg(kD1)), d2 = uint32_t(Reg(kD2));
  const uint32_t a1 = uint32_t(Reg(kA1)), a2 = uint32_t(Reg(kA2));
  switch (call) {
    case 0x04: SetReg(kD0, 0); break;
    case 0x21: {
      // Finds the terminator so that D0 can return the address after it: two characters at 0x1000
      // give n = 2 and D0 = 0x1003.
      uint32_t n = 0;
      while (n < kTextLimit && Reach(a1 + n, 1) && ReadByte(a1 + n)) ++n;
      Trace(a1);
      SetReg(kD0, a1 + n + 1);
      break;
    }
    case 0x60: IocsAdpcmOut(d1, d2, a1); break;
    case 0x62:
    case 0x64:
      if (!msm_) break;
      // This sets pan and rate only. Operation 0x3A has 10 in bits 2-3 (array chain), 0x3E has 11
      // (linked chain). The msm_ check above also covers IocsChainStart, which does not test it.
      IocsAdpcmOut(d1, 0, 0);
      IocsChainStart(call == 0x62 ? 0x3A : 0x3E, a1, d2);
      break;
    case 0x66:
      if (msm_) SetReg(kD0, 0);
      break;
    case 0x67:
      if (pcm8_) {
        if (d1 <= 1) pcm8_->Stop(0);
      } else if (msm_) {
        if (d1 == 0) msm_->WriteCommand(0);
        SetReg(kD0, d1 <= 2 ? 0 : 0xFFFFFFFF);
      }
      break;
    case 0x68: SetOpmRegister(uint8_t(d1), uint8_t(d2)); break;
    case 0x69: SetReg(kD0, opm_->Read(1)); break;
    case 0x6A:
    case 0x6B:
    case 0x6C: IocsVectorCalls(call); break;
    case 0x80:
      // The limit keeps the write within the longs at 0x000-0x7FC. The old entry is read first
      // because the program gets it back in D0.
      if (d1 < 0x200) {
        const uint32_t old = ReadLong(d1 * 4);
        WriteLong(d1 * 4, a1);
        SetReg(kD0, old);
      }
      break;
    case 0x85:
    case 0x89: {
      const uint32_t n = d1 + 1;
      if (call == 0x85) CopyBlock(a1, a2, n);
      else CopyBlock(a2, a1, n);
      SetReg(kA1, a1 + n);
      SetReg(kA2, a2 + n);
      break;
    }
    case 0x86: WriteByte(a1, uint8_t(d1)); break;
    case 0x87: WriteWord(a1, uint16_t(d1)); break;
    case 0x88: WriteLong(a1, d1); break;
    default: break;
  }
}

// ADPCM output of `length` bytes at `address`; mode: pan in bits 0-1, rate
// code in bits 8-15. A length of 0 with address 0 sets the control only (the
// chained calls).
void X68kDriver::IocsAdpcmOut(uint32_t mode, uint32_t length, uint32_t address) {
  const uint32_t rate = (mode >> 8) & 0xFF;
  if (pcm8_) {
    const int voice = pcm8_->FindFreeChannel();
    pcm8_->SetVolume(voice, ssPCM8::kDefaultVolume);
    if (rate < 5) {
      pcm8_->SetFrequency(voice, kX68kAdpcmRates[rate]);
      pcm8_->SetFormat(voice, ssADPCM::kFormatADPCM);
    }
    pcm8_->SetPan(voice, int(mode & 0xFF));
    if (const uint8_t* data = At(address, 1)) pcm8_->Play(voice, data, Reach(address, length));
    return;
  }
  if (!msm_) return;
  const uint32_t code = (mode >> 8) & 7;
  if (code < 5) {
    static constexpr uint8_t kRateBits[5] = {0, 4, 0, 4, 8};
    // Keeps the upper four status bits and builds the lower four anew, with the pan inverted. Mode
    // 0x0401 gives ~1 & 3 = 2 and kRateBits[4] = 8, so the low half becomes 0xA.
    msm_->WriteControl(uint8_t((msm_->ReadStatus() & 0xF0) | (~mode & 3) | kRateBits[code]));
  }
  if (!address && !length) return;
  msm_->SetSampleAddress(At(address, 1));
  msm_->SetSampleLength(Reach(address, length));
  msm_->WriteCommand(0x88);
}

void X68kDriver::IocsChainStart(uint16_t operation, uint32_t base, uint32_t count) {
  dma_.operation = operation;
  dma_.status &= 0x09;
  dma_.base = base;
  dma_.count = int16_t(count);
  msm_->WriteCommand(0);
  // The 0x09 mask above let the active bit through; it is dropped here, before the channel is
  // started with kDmaStart and kDmaInterrupt (0x80 | 0x08).
  dma_.status &= uint8_t(~kDmaActive);
  WriteDmaControl(0x88);
  PushDmaBlock();
  msm_->WriteCommand(0x88);
}

// A nonzero A1 installs a handler, zero removes it. MFP channels 0-7 are the bits of the B
// registers and 8-15 those of the A registers, so B bit 0x08 belongs to vector 0x43, B bit 0x10 to
// 0x44 and A bit 0x20 to 0x4D. On install the vector is written before the enable bit, so the
// first interrupt finds the new handler.
void X68kDriver::IocsVectorCalls(int call) {
  const uint32_t a1 = uint32_t(Reg(kA1)), d1 = uint32_t(Reg(kD1));
  SetReg(kD0, 0);
  // Enable and mask change together, since the MFP delivers an interrupt only with both bits set.
  // Uses mfp_ unchecked: call it only where an MFP exists.
  auto set_bits = [this](int enable_reg, int mask_reg, uint8_t bit, bool on) {
    for (int reg : {enable_reg, mask_reg}) {
      const uint8_t v = mfp_->ReadRegister(reg);
      mfp_->WriteRegister(reg, on ? uint8_t(v | bit) : uint8_t(v & ~bit));
    }
  };
  if (call == 0x6A) {
    if (mfp_) {
      WriteLong(kOpmVector, a1 ? a1 : 0x4005FF43);
      set_bits(Mfp68901::kEnableB, Mfp68901::kMaskB, 0x08, a1 != 0);
    } else if (a1) {
      WriteLong(kLevel6Vector, a1);
    }
    return;
  }
  if (!mfp_) return;
  if (call == 0x6B) {
    WriteLong(kTimerDVector, a1 ? a1 : 0x4005FF44);
    if (a1) {
      // D1 bits 8-10 become timer D's prescaler, while timer C's field is 7 in both branches. D1 =
      // 0x0732 gives control 0x77 and data 0x32; the 0x70 below stops timer D.
      mfp_->WriteRegister(Mfp68901::kTimerCDControl, uint8_t(((d1 & 0x700) | 0x7000) >> 8));
      mfp_->WriteRegister(Mfp68901::kTimerDData, uint8_t(d1));
    } else {
      mfp_->WriteRegister(Mfp68901::kTimerCDControl, 0x70);
    }
    set_bits(Mfp68901::kEnableB, Mfp68901::kMaskB, 0x10, a1 != 0);
    return;
  }
  WriteLong(kVdispVector, a1 ? a1 : 0x4005FF4D);
  if (a1) {
    // D1 bit 8 lands on edge bit 4 and the other edges are kept: D1 = 0x0105 sets the bit and puts
    // 5 in timer A's data.
    const uint8_t edge = mfp_->ReadRegister(Mfp68901::kActiveEdge);
    mfp_->WriteRegister(Mfp68901::kActiveEdge, uint8_t((edge & 0xEF) | ((d1 >> 4) & 0x10)));
    mfp_->WriteRegister(Mfp68901::kTimerAData, uint8_t(d1));
  }
  set_bits(Mfp68901::kEnableA, Mfp68901::kMaskA, 0x20, a1 != 0);
}

// ---- DOS -----------------------------------------------------------------------

void X68kDriver::Dos() {
  // The exception frame holds the status word at s and the program counter at s + 2; the caller's
  // arguments follow from s + 6.
  const uint32_t s = uint32_t(Reg(M68K_REG_ISP)) & 0xFFFFFF;
  // The frame lies in main memory or in the 0xF00000 block.
  const bool in_main = s < 0xC00000;
  // The unsigned subtraction wraps for s below 0xF00000, so one comparison checks both ends of the
  // block.
  const bool in_high = s - kHighBase <= 0xFFFF;
  if (!in_main && !in_high) return;
  const uint32_t pc = ReadLong(s + 2);
  if (pc >= 0xC00000) return;
  // An F-line exception saves the address of the call word itself; without the added 2, returning
  // would run the same call again.
  WriteLong(s + 2, pc + 2);
  const uint16_t call = ReadWord(pc);
  const uint32_t p = s + 6;
  // Vector numbers up to 0x01FF index the table at address 0, DOS call numbers the one at 0x1800:
  // 0xFF09 * 4 = 0x3FC24, less 0x3E400, is 0x1824.
  auto vector_slot = [](uint32_t v) -> int64_t {
    if (v <= 0x01FF) return int64_t(v) * 4;
    if (v >= 0xFF00 && v <= 0xFFFF) return int64_t(v) * 4 - 0x3E400;  // 0x1800-0x1BFC
    return -1;  // no such entry
  };
  switch (call) {
    case 0xFF09:
      Trace(ReadLong(p));
      SetReg(kD0, 0);
      break;
    case 0xFF0B:
    case 0xFF19:
    case 0xFF1A:
    case 0xFF24: SetReg(kD0, 0); break;
    case 0xFF1E: {
      const uint16_t handle = ReadWord(p + 4);
      if (handle == 1 || handle == 2) Trace(ReadLong(p));
      break;
    }
    case 0xFF25: {
      const int64_t slot = vector_slot(ReadWord(p));
      if (slot < 0) break;
      SetReg(kD0, ReadLong(uint32_t(slot)));
      WriteLong(uint32_t(slot), ReadLong(p + 2));
      break;
    }
    case 0xFF30: SetReg(kD0, 0x36380203); break;
    // Replaces the return address, already moved by 2 above, with the long that lies six bytes
    // into the arguments.
    case 0xFF31: WriteLong(s + 2, ReadLong(s + 12)); break;
    case 0xFF35: {
      const int64_t slot = vector_slot(ReadWord(p));
      if (slot >= 0) SetReg(kD0, ReadLong(uint32_t(slot)));
      break;
    }
    case 0xFF40: {
      const uint16_t handle = ReadWord(p);
      // The text is shown up to its zero byte, not by the length argument; D0 reports that length
      // in full for any handle.
      if (handle == 1 || handle == 2) Trace(ReadLong(p + 2));
      SetReg(kD0, ReadLong(p + 6));
      break;
    }
    case 0xFFF7: AddressTest(p); break;
    default: break;
  }
}

// The bus-error check programs use to find the MIDI board: D0 0, or -1 for
// an odd address of a word or long access; without a MIDI output, 1 when the
// source is the board and else 2 when the destination is.
void X68kDriver::AddressTest(uint32_t params) {
  const uint32_t source = ReadLong(params), destination = ReadLong(params + 4);
  const uint16_t size = ReadWord(params + 8);
  uint32_t result = size >= 2 && ((source | destination) & 1) ? 0xFFFFFFFF : 0;
  auto on_board = [](uint32_t a) { return (a & 0xFFFFFF) >= 0xEAFA00 && (a & 0xFFFFFF) <= 0xEAFA0F; };
  // A board match replaces the -1 of an odd address, so a missing board is reported even for a
  // misaligned access.
  if (!midi_) {
    if (on_board(source)) result = 1;
    else if (on_board(destination)) result = 2;
  }
  SetReg(kD0, result);
}

// ---- PCM8 ----------------------------------------------------------------------

void X68kDriver::Pcm8Call() {
  if (!pcm8_) return;
  const X68kPcm8Call call{uint32_t(Reg(kD0)), uint32_t(Reg(kD1)), uint32_t(Reg(kD2)), uint32_t(Reg(kD3))};
  // A returned voice is already set up and stopped; only the sample at A1 remains, with D2 cut to
  // the bytes the image holds.
  const int voice = x68k_pcm8_call(*pcm8_, pcm_mix_, call);
  const uint32_t a1 = uint32_t(Reg(kA1));
  if (voice >= 0)
    if (const uint8_t* data = At(a1, 1)) pcm8_->Play(voice, data, Reach(a1, call.d2));
}

// ---- MPCM ----------------------------------------------------------------------

void X68kDriver::MpcmCall() {
  if (!mpcm_) return;
  const uint32_t d0 = uint32_t(Reg(kD0)), d1 = uint32_t(Reg(kD1)), a1 = uint32_t(Reg(kA1));
  const uint32_t function = (d0 >> 8) & 0xFF;
  const int channel = int(d0 & 0xFF);
  switch (function) {
    case 0x00: mpcm_->KeyOn(channel); break;
    case 0x01: mpcm_->KeyOff(channel); break;
    case 0x02: {
      // A1 points to a record: type and key bytes, then from offset 4 the longs for data address,
      // length, loop start, loop end and loop count. The length is cut to the image; the loop
      // values are passed on as read.
      ssMPCMSample sample;
      sample.type = ReadByte(a1);
      sample.key = ReadByte(a1 + 1);
      const uint32_t data = ReadLong(a1 + 4);
      sample.data = At(data, 1);
      sample.length = Reach(data, ReadLong(a1 + 8));
      sample.loop_start = ReadLong(a1 + 12);
      sample.loop_end = ReadLong(a1 + 16);
      sample.loop_count = ReadLong(a1 + 20);
      mpcm_->SetSample(channel, sample);
      break;
    }
    case 0x04: mpcm_->SetPitch(channel, int16_t(d1)); break;
    case 0x05: mpcm_->SetVolume(channel, int(d1)); break;
    case 0x06: mpcm_->SetPan(channel, int(d1 & 0xFF)); break;
    case 0x80:
      // Here the low byte of D0 is a subfunction, not a channel: 0x8002 resets the mixer, 0x8005
      // selects the volume table given in D1.
      if (channel == 2) mpcm_->Reset();
      else if (channel == 5) mpcm_->SelectVolumeTable(int(d1));
      break;
    default: break;
  }
}
