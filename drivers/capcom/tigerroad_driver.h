// Capcom Tiger Road sound board: a Z80 at 3.58 MHz with two YM2203 (the
// first one's timer A interrupts it) and, on the Japanese version, an
// MSM5205 whose samples the program starts by number through port 0; the
// driver plays them from a fixed table of positions in the "pcm" ROM.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2203;
class ssMSM5205;

class TigerRoadDriver : public Z80VectorBoard<TigerRoadDriver> {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr size_t kPcmSize = 0x10000;
  static constexpr int kSamples = 39;
  struct Sample {
    uint32_t offset;
    uint32_t length;
  };

  SS_BOARD_FACTORY_DECL;
  static TigerRoadDriver* Instance() { return instance_; }
  static const Sample& GetSample(int n);

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const char* GetTitle() const { return title_; }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }
  ssMSM5205* GetAdpcm() const { return adpcm_; }

 private:
  TigerRoadDriver();
  void StartSample(uint8_t value);

  ssYM2203* opn_[2] = {};
  ssMSM5205* adpcm_ = nullptr;
  const char* title_ = "TIGER ROAD";
  uint8_t latch_ = 0;
  uint8_t code_[0x10000] = {};
  uint8_t ram_[0x800] = {};
  uint8_t pcm_[kPcmSize] = {};
  uint8_t ports_[256] = {};
};
