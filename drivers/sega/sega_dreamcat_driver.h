// Sega Dream Catcher sound board: a Z80 at 8 MHz paced by a 124 Hz
// interrupt, with a banked 8 KB window on its program ROM at 0x8000 (port
// 0x00) and a Ricoh RF5C68 whose wave memory it fills through 0xD000-0xDFFF.
// The code waits at port 0x80; no interrupt tells of it.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssRF5C68;
class ssTimer;

class DreamCatchDriver : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x20000;
  static constexpr int kRamSize = 0x1000;
  static constexpr uint32_t kBankSize = 0x2000;
  static constexpr uint32_t kBankCount = kProgramSize / kBankSize;
  static constexpr uint16_t kBankStart = 0x8000;
  static constexpr uint8_t kBankPort = 0x00;
  static constexpr uint8_t kCodePort = 0x80;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 124.0;
  static constexpr double kCpuClock = 8000000.0;

  SS_BOARD_FACTORY_DECL;
  static DreamCatchDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's ports and the wave-memory window (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint32_t WaveRead(uint32_t address);
  static void WaveWrite(uint32_t address, uint32_t value);
  static void PcmWrite(uint32_t address, uint32_t value);

  // The program-area offset a bank value selects: the low four bits, so a
  // larger value never reaches past the area.
  static uint32_t BankOffset(uint8_t value) { return (value % kBankCount) * kBankSize; }

  // State, for the tests.
  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRam() const { return ram_; }
  uint32_t GetBank() const { return bank_; }
  ssRF5C68* GetPcm() const { return pcm_.get(); }

 private:
  DreamCatchDriver();

  void MapBank(uint32_t offset);
  static int Acknowledge(int line);

  static inline DreamCatchDriver* instance_ = nullptr;

  std::unique_ptr<ssRF5C68> pcm_;
  std::unique_ptr<ssTimer> tick_;
  int stop_code_ = 0;
  uint32_t bank_ = kBankStart;
  uint8_t ports_[256] = {};
  uint8_t ram_[kRamSize] = {};
  std::unique_ptr<uint8_t[]> program_;
};
