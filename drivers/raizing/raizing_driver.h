// Raizing boards with a Z80 at 4 MHz, a YM2151 and an MSM6295 whose phrase
// table is split into ranges banked by the program (Mahou Daisakusen, Battle
// Garegga). Mahou Daisakusen's program polls two bytes of its RAM, and the
// driver also banks the ADPCM with each command; Battle Garegga's takes the
// command through a latch and an interrupt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/raizing/raizing_board.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class RaizingDriver : public RaizingBoard<RaizingDriver, 0x20000> {
 public:
  enum Variant : int { kMahou = 1, kGaregga = 2 };
  // Mahou Daisakusen's stop: the program runs this long at once.
  static constexpr int kStopRunCycles = 12000000;

  SS_BOARD_FACTORY_DECL;
  static RaizingDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  int GetVariant() const { return variant_; }
  size_t GetAdpcmSize() const { return adpcm_size_; }
  ssMSM6295* GetOki() const { return oki_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit RaizingDriver(int variant);
  void MapBoard();
  void StopSequence();
  void SendToLatch(uint8_t code);

  int variant_;
  ssMSM6295* oki_ = nullptr;
  size_t adpcm_size_;
  std::unique_ptr<uint8_t[]> adpcm_;
};
