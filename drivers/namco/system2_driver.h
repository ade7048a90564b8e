// Namco System 2 and System 21 sound boards: a 6809 at 3.072 MHz with a
// YM2151 and a C140 PCM chip. The main processor leaves request bytes in
// shared RAM (0x7000-0x7FFF) at an address the title names; an 8.2 ms timer
// pulses the FIRQ and the YM2151's interrupt is not wired.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssC140;
class ssTimer;

class System2Driver : public ssBoardDriver {
 public:
  enum Variant : int { kSystem2 = 1, kSystem21 = 2, kSystem21B = 3 };
  static constexpr int kCodeSize = 0x40000;  // sixteen 16 KB banks
  static constexpr int kBankSize = 0x4000;
  static constexpr int kPcmSize = 0x400000;
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr double kFirqPeriod = 0.0082;
  static constexpr int kPcmRate = 21333;
  static constexpr int kFirqTimerId = 3;
  static constexpr int kDefaultRequest = 0x7100;
  static constexpr int kBootCycles = 4096;
  static constexpr uint16_t kBankFlag = 0x7FF9;
  static constexpr uint8_t kRequestMark = 0x60;

  SS_BOARD_FACTORY_DECL;
  static System2Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // 6809 bus handlers.
  static uint32_t OpmRead(uint32_t address);
  static void OpmWrite(uint32_t address, uint32_t value);
  static uint32_t PcmRead(uint32_t address);
  static void PcmWrite(uint32_t address, uint32_t value);
  static void BankWrite(uint32_t address, uint32_t value);
  static int Acknowledge(int line);

  int GetVariant() const { return variant_; }
  const uint8_t* GetMemory() const { return memory_; }
  int GetBank() const { return bank_; }
  int GetRequestAddress() const { return request_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssC140* GetPcm() const { return pcm_; }

 private:
  explicit System2Driver(int variant);
  void MapBank(int bank);
  // A store of Play: addresses outside the 64 KB memory are dropped.
  void Store(int64_t address, uint8_t value);

  static inline System2Driver* instance_ = nullptr;

  int variant_;
  ssYM2151* opm_ = nullptr;
  ssC140* pcm_ = nullptr;
  ssTimer* timer_ = nullptr;
  int bank_ = 0;
  int request_ = kDefaultRequest;
  int stop_code_ = 0;
  uint8_t code_[kCodeSize] = {};
  uint8_t memory_[kMemorySize] = {};
  uint8_t pcm_rom_[kPcmSize] = {};
};
