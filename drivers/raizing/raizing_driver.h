// Raizing boards with a Z80 at 4 MHz, a YM2151 and an MSM6295 whose phrase
// table is split into ranges banked by the program (Mahou Daisakusen, Battle
// Garegga). Mahou Daisakusen's program polls two bytes of its RAM, and the
// driver also banks the ADPCM with each command; Battle Garegga's takes the
// command through a latch and an interrupt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class RaizingDriver : public Z80VectorBoard<RaizingDriver> {
 public:
  enum Variant : int { kMahou = 1, kGaregga = 2 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPageSize = 0x4000;
  // Mahou Daisakusen's stop: the program runs this long at once.
  static constexpr int kStopRunCycles = 12000000;

  SS_BOARD_FACTORY_DECL;
  static RaizingDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  size_t GetAdpcmSize() const { return adpcm_size_; }
  int GetPage() const { return page_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit RaizingDriver(int variant);
  void MapBoard();
  void MapPage(int page);
  void StopLocked();
  void SendToLatch(uint8_t code);

  int variant_;
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  int page_ = 2;
  size_t adpcm_size_;
  std::unique_ptr<uint8_t[]> adpcm_;
  uint8_t ports_[256] = {};
  uint8_t code_[kCodeSize] = {};
  uint8_t image_[kImageSize] = {};
};
