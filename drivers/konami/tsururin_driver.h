// Konami medal games of the Tsururin-kun family: one Z80 at 6 MHz runs the
// whole game with an 051649 and a uPD7759. The driver patches each game's
// program into a request loop that polls a flag in work RAM (0x8FFE), calls
// the game's sound routine with the code beside it (0x8FFF) and ends the
// slice at each idle read of 0x8E00.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ss051649;
class ssTimer;
class ssuPD7759;

class TsururinKunDriver : public ssKonamiBoard<TsururinKunDriver> {
 public:
  static constexpr double kCpuClock = 6000000.0;
  static constexpr int kBootCycles = 50000;
  static constexpr size_t kRamSize = 0x8000;
  static constexpr size_t kPcmSize = 0x20000;
  static constexpr int kTimerId = 1;
  static constexpr uint16_t kFlag = 0x8FFE;
  static constexpr uint16_t kCode = 0x8FFF;
  static constexpr uint16_t kIdle = 0x8E00;

  SS_BOARD_FACTORY_DECL;
  static TsururinKunDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  int GetVariant() const { return variant_; }
  int GetStopCode() const { return stop_code_; }
  const uint8_t* GetRam() const { return ram_; }
  ssuPD7759* GetUpd() const { return upd_; }

 private:
  friend class ssKonamiBoard<TsururinKunDriver>;
  explicit TsururinKunDriver(int variant);
  void MapBank(uint8_t d);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline TsururinKunDriver* instance_ = nullptr;

  int variant_;
  int stop_code_ = 1;
  ss051649* scc_ = nullptr;
  ssuPD7759* upd_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint8_t ram_[kRamSize] = {};
  std::unique_ptr<uint8_t[]> pcm_;
};
