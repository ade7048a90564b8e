// Gemini Wing / Silk Worm and Rygar: a Z80 at 4 MHz with a YM3812 (Rygar: a
// YM3526) on its interrupt line and an MSM5205 playing 256-byte blocks of a
// 32 KB sample ROM. The code lands in RAM at 0xC000, where the program's own
// sample-start writes also go.
#pragma once
#include <cstdint>

#include "drivers/tecmo/tecmo_board.h"

class ssDriverRegistry;
class ssOPLChip;
class ssMSM5205;

class GeminiDriver : public TecmoBoardOf<GeminiDriver> {
 public:
  enum Variant : int { kGemini = 0, kRygar = 1 };
  static constexpr uint32_t kSize = 0x10000;
  static constexpr uint32_t kPcmSize = 0x8000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOplClock = 4000000;
  static constexpr uint32_t kPcmRate = 8000;
  static constexpr uint16_t kLatch = 0xC000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;

  // The Z80's bus (also reached by the tests).
  static void MemoryWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetProgram() const { return program_; }
  uint32_t GetPcmStart() const { return start_; }
  uint32_t GetPcmEnd() const { return end_; }
  ssOPLChip* GetOpl() const { return opl_; }
  ssMSM5205* GetPcm() const { return pcm_; }

 private:
  friend class TecmoBoardOf<GeminiDriver>;
  explicit GeminiDriver(int variant);
  void StoreCode(uint8_t code) override { ram_[kLatch] = code; }
  void MapGemini();
  void MapRygar();
  void Write(uint16_t address, uint8_t value);

  int variant_;
  ssOPLChip* opl_ = nullptr;
  ssMSM5205* pcm_ = nullptr;
  uint32_t start_ = 0;
  uint32_t end_ = 0;
  uint8_t ports_[256];
  uint8_t program_[kSize] = {};
  uint8_t ram_[kSize] = {};
  uint8_t pcm_rom_[kPcmSize] = {};
};
