// Konami Main Event: a Z80 at 3.579545 MHz with a 007232 and a uPD7759 and
// no FM chip. A 2 ms driver timer pulses the Z80's NMI from the start; Play
// puts the code into the latch cell at 0xA000 and raises the interrupt.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ss007232;
class ssuPD7759;
class ssTimer;

class MainEventDriver : public ssKonamiBoard<MainEventDriver, 0> {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr uint32_t kUpd7759Clock = 640000;
  static constexpr int kBootCycles = 3579545;
  static constexpr size_t kPcmSize = 0x80000;
  static constexpr uint16_t kLatch = 0xA000;
  static constexpr int kNmiTimerId = 1;
  static constexpr double kNmiPeriod = 0.002;

  SS_BOARD_FACTORY_DECL;
  static MainEventDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  ss007232* Get007232() const { return k7232_; }
  ssuPD7759* GetUpd() const { return upd_; }

 private:
  friend class ssKonamiBoard<MainEventDriver, 0>;
  MainEventDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline MainEventDriver* instance_ = nullptr;

  ss007232* k7232_ = nullptr;
  ssuPD7759* upd_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  // Sample regions, zeroed when allocated.
  std::unique_ptr<uint8_t[]> pcm_, pcm2_;
};
