// Sega Bingo Circus sound board: a Z80 at 5 MHz with a YM2151 and a uPD7759
// reading its own ROM, all on I/O ports. The code arrives at port 0xC0 with
// an NMI. The speech chip reads the start of the ADPCM area; a write to port
// 0x40 copies one of the two 128 KB banks behind it there.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssuPD7759;

class BingoCDriver : public ssBoardDriver {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr int kAdpcmSize = 0x60000;
  static constexpr int kBankSize = 0x20000;
  static constexpr uint32_t kLowBank = 0x20000;
  static constexpr uint32_t kHighBank = 0x40000;
  static constexpr uint8_t kCodePort = 0xC0;
  static constexpr uint8_t kBankPort = 0x40;
  static constexpr uint8_t kSpeechPort = 0x80;
  static constexpr int kDefaultStopCode = 0xFF;
  static constexpr double kCpuClock = 5000000.0;

  SS_BOARD_FACTORY_DECL;
  static BingoCDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's I/O ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for the tests.
  const uint8_t* GetAdpcm() const { return adpcm_.get(); }
  const uint8_t* GetMemory() const { return memory_.get(); }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  int GetStopCode() const { return stop_code_; }
  ssYM2151* GetOpm() const { return opm_.get(); }
  ssuPD7759* GetPcm() const { return pcm_.get(); }

 private:
  BingoCDriver();

  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);
  void SwitchBank(uint8_t value);
  static int Acknowledge(int line);

  static inline BingoCDriver* instance_ = nullptr;

  std::unique_ptr<ssYM2151> opm_;
  std::unique_ptr<ssuPD7759> pcm_;
  int stop_code_ = kDefaultStopCode;
  uint8_t ports_[256] = {};
  std::unique_ptr<uint8_t[]> memory_;
  std::unique_ptr<uint8_t[]> adpcm_;
};
