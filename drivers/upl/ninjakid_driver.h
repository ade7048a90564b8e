// Ninja Kid II: a sound Z80 at 5 MHz with two YM2203s on I/O ports and a
// sample player fed from an 8-bit PCM ROM (a write of V to 0xF000 starts the
// sample at V x 256, which runs to its first zero sample). The code waits in
// a latch at 0xE000 that the program polls; the chips' timers drive the IRQ.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSamples;
class ssYM2203;

class NinjaKidDriver : public UplBoardOf<NinjaKidDriver> {
 public:
  static constexpr int kCodeSize = 0x20000;
  static constexpr int kRamSize = 0x800;
  static constexpr int kPcmBytes = 0x20000;
  static constexpr int kSamples = 0x10000;  // one 16-bit sample per PCM byte of the first half
  static constexpr double kCpuClock = 5000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr uint32_t kSampleRate = 16300;
  static constexpr int kSampleStep = 256;  // a sample number counts 256 samples

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t LatchRead(uint32_t address);
  static void SampleWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  uint8_t GetLatch() const { return latch_; }
  const int16_t* GetPcm() const { return pcm_; }
  ssYM2203* GetOpn(int i) const { return opn_[i & 1]; }
  ssSamples* GetSamples() const { return samples_; }

 private:
  NinjaKidDriver();
  // The PCM bytes as 16-bit samples, in place: sample n = byte n x 128.
  void ConvertPcm();
  void StartSample(uint8_t number);

  ssYM2203* opn_[2] = {};
  ssSamples* samples_ = nullptr;
  uint8_t latch_ = 0;
  uint8_t ports_[256] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t code_[kCodeSize] = {};
  // Read as bytes, then turned into samples in place.
  int16_t pcm_[kSamples] = {};
};
