// Taito ZN and G-Net sound board: an MN10200 at 12.5 MHz runs the sound
// program and plays a Zoom ZSG-2, whose four outputs pass through a TMS57002
// effect processor (filter group 0) that the program loads through port 1
// and the DSP's host port. The main processor's codes reach the program
// through a 256-byte mailbox, announced on interrupt line 0; line 1 follows
// the DSP's host FIFO (asserted while it holds data).
//
// "gnet" holds its program from 0x80000 and its PCM data as byte-swapped
// words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssTimer;
class ssZSG2;
class TMS57002;

class TaitoZSG2Driver : public ssBoardDriver {
 public:
  enum Variant { kZn = 0, kGnet = 1 };
  static constexpr uint32_t kCpuClock = 12500000;
  static constexpr uint32_t kChipClock = 25000000;
  static constexpr size_t kProgramSize = 0x100000;
  static constexpr size_t kRamSize = 0x20000;
  static constexpr size_t kMailboxSize = 256;
  static constexpr uint32_t kRingStart = 128;
  static constexpr int kDefaultPcmMix = 256;
  static constexpr int kDefaultPcmSize = 0x400000;
  // The ZSG-2 reaches 2^24 blocks of four bytes; PCM memory is kept to 16 MB.
  static constexpr size_t kPcmLimit = 0x1000000;
  static constexpr int kDspCyclesPerSample = 256;
  static constexpr int kEmptyRunCycles = 20;
  static constexpr int kMailboxLine = 0;
  static constexpr int kFifoLine = 1;

  SS_BOARD_FACTORY_DECL;
  static TaitoZSG2Driver* Instance() { return instance_; }

  ~TaitoZSG2Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // The board's bus and ports, as the MN10200 sees them.
  static uint32_t ReadByte(uint32_t address);
  static void WriteByte(uint32_t address, uint32_t value);
  static uint32_t ReadWord(uint32_t address);
  static void WriteWord(uint32_t address, uint32_t value);
  static uint8_t ReadPort(uint16_t port);
  static void WritePort(uint16_t port, uint8_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetMailbox() const { return mailbox_; }
  uint32_t GetMailboxPosition() const { return mailbox_pos_; }
  const uint8_t* GetPcm() const { return pcm_.get(); }
  size_t GetPcmSize() const { return pcm_size_; }
  ssZSG2* GetChip() const { return chip_; }
  TMS57002* GetDsp() const { return dsp_.get(); }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit TaitoZSG2Driver(int variant);
  static void OnEmptyLine(int state);
  void SwapGnetWords();
  void MapBus();
  void StartCpu();
  // Runs the MN10200 unless it is already running (a nested call from one
  // of its own handlers runs nothing).
  void Run(int cycles);
  void PostWord(uint32_t word);
  void RunDsp(void** outputs, unsigned frames);
  uint8_t Read(uint32_t a);
  void Write(uint32_t a, uint8_t d);

  static inline TaitoZSG2Driver* instance_ = nullptr;

  int variant_;
  bool executing_ = false;
  std::unique_ptr<TMS57002> dsp_;
  ssZSG2* chip_ = nullptr;
  ssTimer* tick_ = nullptr;
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> pcm_;
  size_t pcm_size_ = 0;
  uint8_t mailbox_[kMailboxSize] = {};
  uint32_t mailbox_pos_ = kRingStart;
  uint8_t ports_[5] = {0xFF, 0, 0xFF, 0xFF, 0xFF};
};
