// SNK's Beast Busters (a YM2610) and Mechanized Attack (a YM2608 on the
// classic engine): a Z80 at 4 MHz reading the sound code at 0xF800 on an
// NMI, the chip's timers on its maskable interrupt, and a deferred start
// that mirrors the sample memories into a real chip, boots the program and
// sends the board's start code once.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2608;
class ssYM2610;

class BbustersDriver : public Z80VectorBoard<BbustersDriver> {
 public:
  enum Variant : int { kBbusters = 0, kMechatt = 1 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kFmClock = 8000000;
  static constexpr uint32_t kSampleSize = 0x80000;
  // The YM2608's ADPCM memory: the first 128 KB of the first array.
  static constexpr uint32_t kOpnaAdpcmSize = 0x20000;
  static constexpr uint16_t kCodeAddress = 0xF800;
  static constexpr int kStartCycles = 100000;

  SS_BOARD_FACTORY_DECL;
  static BbustersDriver* Instance() { return instance_; }

  bool IsDeferredStart(ssIfDriverConfig* config) override;
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus, as the Z80 sees it (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  int GetVariant() const { return variant_; }
  int GetStartCode() const { return start_code_; }
  int GetStopCode() const { return stop_code_; }
  const uint8_t* GetMemory() const { return memory_.get(); }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2610* GetOpnb() const { return opnb_; }
  ssYM2608* GetOpna() const { return opna_; }

 private:
  explicit BbustersDriver(int variant);
  void OpenOpnb(ssIfDriverConfig* config);
  void OpenOpna(ssIfDriverConfig* config);
  void SendCode(uint8_t code);

  ssYM2610* opnb_ = nullptr;
  ssYM2608* opna_ = nullptr;
  int variant_;
  int start_code_ = 0;
  int stop_code_ = 0;
  std::unique_ptr<uint8_t[]> memory_;
  std::unique_ptr<uint8_t[]> adpcm_a_;
  std::unique_ptr<uint8_t[]> adpcm_b_;
  uint8_t ports_[256];
};
