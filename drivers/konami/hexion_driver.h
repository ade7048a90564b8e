// Konami Hexion: the game's Z80 program at 6 MHz with an 051649 and an
// MSM6295, started by a boot loop of the driver's own that polls port 0 for
// a request, hands port 1's code to the game's request routine and ends the
// slice while idle. A timer interrupt drives the game's sound update.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ss051649;
class ssMSM6295;
class ssTimer;

class HexionDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 6000000.0;
  static constexpr int kBootCycles = 50000;
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kRamSize = 0x6000;  // 0xA000-0xFFFF
  static constexpr size_t kPcmSize = 0x40000;
  static constexpr int kTimerId = 1;
  static constexpr double kTimerPeriod = 0.008051529790660225;

  SS_BOARD_FACTORY_DECL;
  static HexionDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static void WriteHandler(uint32_t address, uint32_t value);
  static uint32_t ReadHandler(uint32_t address);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetRam() const { return ram_; }
  uint8_t GetPort(int n) const { return ports_[n & 0xFF]; }
  ss051649* GetScc() const { return scc_; }
  uint64_t GetElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  HexionDriver();
  void WriteBootLoop();
  void MapBank(uint8_t value);

  static inline HexionDriver* instance_ = nullptr;

  ss051649* scc_ = nullptr;
  ssMSM6295* adpcm_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> pcm_;
};
