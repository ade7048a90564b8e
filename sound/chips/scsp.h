// Sega/Yamaha SCSP (YMF292), the 32-slot sound generator of Sega's sound
// boards. The synthesis, effect DSP, timers and DMA are the classic core
// (classic/sound/scsp.*); this class starts a core instance on the driver's
// sound RAM, passes register reads, writes and MIDI input to it, converts the
// core's fixed 44,100 Hz output to the output rate, and keeps a 4 KB register
// mirror and the 32 channel records.
//
// A driver may run two SCSPs; each object owns one of the two core
// instances (instance 0 is the master that runs timers, interrupts and DMA).
// A third object gets none: its Init answers false and it stays silent.
//
// Rate conversion, in single precision: each output frame takes the mean of
// the chip samples that fall into its period and blends it with the previous
// frame's by the time left over, so 44,100 Hz passes samples through,
// 22,050 Hz averages pairs and higher rates repeat held values.
//
// The core's sum counts one full-scale slot at full level as full scale;
// the output gives the 32 slots together the 16-bit range (one slot at full
// level reaches 1/32 of full scale) and saturates.
//
// Threads: written, read and rendered on the sound thread; the instance set
// is touched only in Init and the destructor.
#pragma once

#include <cstdint>

#include "classic/sound/scsp.h"
#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssSCSP : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  static constexpr int kInstances = 2;
  static constexpr int kSlots = 32;
  static constexpr int kMirrorSize = 4096;  // registers stored big-endian at their byte address
  static constexpr int kHeadroomShift = 5;  // 32 slots
  static constexpr float kChipPeriod = 2.2675737e-05f;  // 1 / 44,100 s

  ssSCSP();
  ~ssSCSP() override;

  // ---- scsp.cpp -------------------------------------------------------------
  // Starts a core instance on the sound RAM (16-bit words in host order);
  // the interrupt callback receives the sound CPU's level 0-7.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, void* ram, uint32_t ram_size, scsp_irq_fn irq);
  // Word register (address >> 1) & 0xFFF of core instance 0 or 1; the mask
  // names the bits a write leaves alone.
  uint16_t Read0(uint32_t address, uint16_t mask);
  uint16_t Read1(uint32_t address, uint16_t mask);
  void Write0(uint32_t address, uint16_t data, uint16_t mask);
  void Write1(uint32_t address, uint16_t data, uint16_t mask);
  // The slots read the sound RAM as a big-endian byte array, the way a 68000
  // bus of the CPU environment stores it, instead of host-order words. Kept
  // across Init.
  void SetBigEndianRam(bool big_endian);
  // A byte into instance 0's MIDI input.
  void MidiIn(uint8_t byte);
  // Bit 9 of register 0x400 as last written: 1 for 512 KB of sound RAM,
  // 0 for 256 KB.
  int GetMemorySizeBit() const;
  // The mirror at offset & 0xFFF, or its start for 4096 and above.
  uint8_t* GetRegisterPointer(uint32_t offset);

  int GetChannelCount() override { return kSlots; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int GetRegisterAreaSize() override { return kMirrorSize; }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void SetMuteMask(uint64_t mask) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests and the register view -----------------------------------
  int GetInstance() const { return instance_; }
  void* GetToken() const { return token_; }

 private:
  void UpdateMirror(uint32_t address, uint16_t data, uint16_t mask);

  int instance_ = -1;
  void* token_ = nullptr;
  bool big_endian_ram_ = false;
  scsp_start_config config_{};
  uint8_t mirror_[kMirrorSize] = {};

  struct Resampler {
    float output_period = kChipPeriod;
    float accumulator = 0;
    float held_left = 0;
    float held_right = 0;
  } resampler_;

  ssChannelInfo channels_[kSlots];
};
