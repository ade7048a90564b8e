// The Taito SJ system's sound board: a Z80 at 3 MHz with four AY-3-8910s at
// 1.5 MHz and an 8-bit DAC fed through the I/O ports of the second AY (port
// A the sample, port B its volume through a table). The code is left at
// 0x5000 with an NMI; a 36.62 Hz tick pulses line 0.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDAC;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class TaitoSJDriver : public Z80VectorBoard<TaitoSJDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kPsgs = 4;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr int kTickId = 0;
  // Paces the Z80 in slices of eight output frames (OnTimer ignores it), so
  // the DAC values the program writes through the AY's ports land in time;
  // with the tick alone a slice ran up to 27 ms and its writes were heard
  // bunched into the first render of it.
  static constexpr int kPaceId = 1;
  static constexpr double kTickPeriod = 0.027306666666666667;  // 1/36.62109375 s
  static constexpr int kBootCycles = 1000;
  static constexpr uint16_t kLatch = 0x5000;
  static constexpr int kDacPsg = 1;  // the AY whose ports drive the DAC

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  // AY #1's port A (the sample, offset binary) and port B (the volume).
  static void DacSampleWrite(uint8_t value);
  static void DacVolumeWrite(uint8_t value);
  // The DAC volume of a port B byte.
  static uint8_t DacVolume(uint8_t value);

  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg(int n) const { return psg_[n].get(); }
  ssDAC* GetDac() const { return dac_.get(); }
  // The last value pushed to the DAC.
  int32_t GetDacOutput() const { return dac_output_; }

 private:
  TaitoSJDriver();
  void PushDac();

  int32_t dac_sample_ = 255;
  uint8_t dac_volume_ = 255;
  int32_t dac_output_ = 0;
  std::unique_ptr<ssAY8910> psg_[kPsgs];
  std::unique_ptr<ssDAC> dac_;
  std::unique_ptr<ssTimer> tick_;
  std::unique_ptr<ssTimer> pace_ = std::make_unique<ssTimer>(kPaceId);
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[0x100] = {};
};
