// Data East Karate Champ sound board: a Z80 at 3 MHz with two AY-3-8910 and
// an 8-bit DAC on I/O ports; the VS board (kchampvs) has an MSM5205 playing
// samples from the program ROM instead of the DAC. The code is announced by
// a one-shot IRQ; a periodic NMI, switched through port 5, paces the program.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssAY8910;
class ssDAC;
class ssMSM5205;
class ssTimer;

class KchampDriver : public ssBoardDriver {
 public:
  enum Subtype : int { kKchamp = 0, kKchampVs = 1 };
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 1000000;
  static constexpr uint32_t kAdpcmRate = 3906;
  static constexpr uint16_t kAdpcmBase = 0x2000;  // the MSM5205 reads the image from here
  static constexpr double kNmiPeriod = 0.008;
  static constexpr double kVsNmiPeriod = 0.00048;
  static constexpr int kStopCode = 0x80;
  static constexpr int kBootCycles = 4000;

  // A VS sample: where its entry lies in the image (0: none) and what Play
  // hands the MSM5205.
  struct SampleStart {
    uint32_t offset, length;  // offset from the MSM5205's base; length 0: nothing
  };

  SS_BOARD_FACTORY_DECL;
  static KchampDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // The sample a VS code starts, bounded by the image.
  SampleStart FindSample(int code) const;

  int GetSubtype() const { return subtype_; }
  uint8_t GetLatch() const { return latch_; }
  int GetNmiEnable() const { return nmi_enable_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  ssDAC* GetDac() const { return dac_; }
  ssMSM5205* GetAdpcm() const { return adpcm_; }
  ssTimer* GetNmiTimer() const { return nmi_timer_; }

 private:
  explicit KchampDriver(int subtype);

  static inline KchampDriver* instance_ = nullptr;

  int subtype_;
  uint8_t latch_ = 0;
  ssAY8910* psg_[2] = {};
  ssDAC* dac_ = nullptr;          // kchamp
  ssMSM5205* adpcm_ = nullptr;    // kchampvs
  ssTimer* nmi_timer_ = nullptr;
  ssTimer* slice_timer_ = nullptr;  // kchamp: keeps scheduler steps to four samples
  int nmi_enable_ = 0;
  uint8_t image_[kImageSize] = {};
};
