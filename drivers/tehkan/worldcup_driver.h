// Tehkan World Cup: a Z80 at 4.608 MHz with two YM2149s and an MSM5205.
// The first YM2149's I/O ports set the sample address, the second's read
// back the playing position; a write to 0x8000 plays from the address to
// the end the program keeps at 0x4086. Play writes the code at 0xC000 and
// pulses the NMI; a 60 Hz timer pulses the IRQ.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssMSM5205;
class ssTimer;

class WorldCupDriver : public Z80VectorBoard<WorldCupDriver> {
 public:
  static constexpr double kCpuClock = 4608000.0;
  static constexpr uint32_t kPsgClock = 1536000;
  static constexpr uint32_t kAdpcmRate = 8000;
  static constexpr int kBootCycles = 4608000;
  static constexpr double kTimerPeriod = 1.0 / 60;
  static constexpr int kTimerId = 0;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPcmSize = 0x8000;
  static constexpr uint16_t kLatch = 0xC000;
  static constexpr uint16_t kSampleEnd = 0x4086;
  static constexpr int kStopCode = 0xF2;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPcm() const { return pcm_; }
  uint32_t GetSampleAddress() const { return sample_address_; }
  // Offset and length of the last sample started (length 0: none).
  uint32_t GetPlayedOffset() const { return played_offset_; }
  uint32_t GetPlayedLength() const { return played_length_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  ssMSM5205* GetAdpcm() const { return adpcm_; }

 private:
  WorldCupDriver();
  void StartSample();

  static void SampleLow(uint8_t v);
  static void SampleHigh(uint8_t v);
  static uint8_t PositionLow();
  static uint8_t PositionHigh();


  ssAY8910* psg_[2] = {};
  ssMSM5205* adpcm_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint32_t sample_address_ = 0;
  uint32_t played_offset_ = 0;
  uint32_t played_length_ = 0;
  uint8_t ports_[256] = {};
  uint8_t image_[kImageSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
