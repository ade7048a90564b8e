// Sega System C and C2 music: the game's own 68000 program at 8.95 MHz with
// a YM3438, a Sega PSG and (C2) a uPD7759. The driver lays a small resident
// program into the 68000's RAM and takes over the reset and level-6 vectors:
// the program calls the game's initialisation once, then waits for a request
// in a mailbox and stores the code at code_addr or calls proc_addr with the
// code's bytes in D0-D3; each 60 Hz frame interrupt calls irq_addr.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssSN76496;
class ssTimer;
class ssYM2612;
class ssuPD7759;

class SegaC2Driver : public ssBoardDriver {
 public:
  static constexpr uint32_t kMasterClock = 53693175;
  static constexpr double kCpuClock = static_cast<int>(kMasterClock / 6.0);
  static constexpr uint32_t kOpnClock = kMasterClock / 7;
  static constexpr uint32_t kPsgClock = 3579545;
  static constexpr uint32_t kPcmClock = 640000;
  static constexpr size_t kProgramSize = 0x200000;
  static constexpr size_t kRamSize = 0x200000;
  static constexpr size_t kStagingSize = 0x80000;
  static constexpr size_t kBankSize = 0x20000;
  static constexpr int kFrameTimerId = 4;

  SS_BOARD_FACTORY_DECL;
  static SegaC2Driver* Instance() { return instance_; }

  // The resident program's bytes, placed at 0xE00000.
  static const std::vector<uint8_t>& ResidentProgram();

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The handlers over 0x800000-0xDFFFFF, also reached by the tests.
  static uint32_t ReadByte(uint32_t address);
  static uint32_t ReadWord(uint32_t address);
  static void WriteByte(uint32_t address, uint32_t value);
  static void WriteWord(uint32_t address, uint32_t value);

  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetProgram() const { return program_.data(); }
  const uint8_t* GetRam() const { return ram_.data(); }
  const std::vector<uint8_t>& GetSamples() const { return samples_; }
  int GetBankCount() const { return bank_count_; }
  int GetRequest() const { return request_; }
  int GetCode() const { return code_; }
  uint16_t GetRegister(int i) const { return regs_[i & 0xF]; }
  ssYM2612* GetOpn() const { return opn_.get(); }
  ssuPD7759* GetPcm() const { return pcm_.get(); }

 private:
  explicit SegaC2Driver(int variant);
  uint32_t ReadRegister(int i) const;
  void WriteRegister(int i, uint32_t value);
  uint32_t MailboxWord(uint32_t address) const;

  static inline SegaC2Driver* instance_ = nullptr;

  const int variant_;
  std::unique_ptr<ssYM2612> opn_;
  std::unique_ptr<ssSN76496> psg_;
  std::unique_ptr<ssuPD7759> pcm_;
  std::unique_ptr<ssTimer> frame_timer_;
  std::vector<uint8_t> program_;
  std::vector<uint8_t> ram_;
  std::vector<uint8_t> samples_;
  int bank_count_ = 0;
  int request_ = 0;
  int code_ = 0;
  int stop_code_ = 0;
  bool use_irq2_ = false;
  uint32_t code_addr_ = 0;
  uint32_t irq_addr_ = 0;
  uint32_t init_addr_ = 0;
  uint32_t proc_addr_ = 0;
  uint16_t regs_[16] = {};
};
