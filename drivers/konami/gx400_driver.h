// Konami GX400 and Bubble System: a Z80 at 3.579545 MHz with two
// AY-3-8910s, a 005289 wavetable chip and, on the Bubble System, a VLM5030.
// The Bubble System's sound program lives in bubble memory: once the boot
// program polls the speech status, the next 60.6 Hz tick copies it into the
// Z80's RAM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ss005289;
class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssVLM5030;

class Gx400Driver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 3579545.0;
  // Half of the 3579545 Hz CPU clock, with 1789772.5 rounded down to a whole number.
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr uint32_t kWaveClock = 3579545;
  static constexpr uint32_t kSpeechClock = 3579545;
  static constexpr size_t kCodeSize = 0x10000;
  static constexpr size_t kSpeechSize = 0x800;
  static constexpr size_t kWaveSize = 0x100;
  static constexpr size_t kBubbleHalf = 0x20000;
  // Two halves of kBubbleHalf bytes make one image, 2 x 0x20000 = 0x40000, so the two sizes have
  // to change together.
  static constexpr size_t kBubbleSize = 0x40000;
  // A block of this size placed at kBubbleTarget spans 0x4000 to 0x7DFF, ending 0x200 bytes short
  // of 0x8000.
  static constexpr size_t kBubbleCopy = 0x3E00;
  static constexpr uint16_t kBubbleTarget = 0x4000;
  static constexpr int kTickId = 1;
  // 1024 CPU cycles, or about 286 microseconds. The clock is written out again here, so a change
  // to kCpuClock must be repeated.
  static constexpr double kTickPeriod = 1024.0 / 3579545.0;
  static constexpr int kFrameId = 2;
  // About 57.7 periods of the faster tick fit into one of these, so the two timers do not stay in
  // step.
  static constexpr double kFramePeriod = 0.0165016501650165;  // 60.6 Hz

  SS_BOARD_FACTORY_DECL;

  ~Gx400Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  bool IsBubbleSystem() const { return bubble_system_; }
  bool IsBubbleLoaded() const { return bubble_loaded_; }
  bool IsBubbleMoved() const { return bubble_moved_; }
  bool WasSpeechPolled() const { return speech_polled_; }
  uint32_t GetTicks() const { return ticks_; }
  uint8_t GetLatch() const { return latch_; }
  // The pointer is borrowed: code_ keeps ownership, and callers must not hold it longer than the
  // driver lives.
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetBubble() const { return bubble_.get(); }
  // The mask keeps the index inside the pair: 2 gives the primary chip again, 3 the secondary.
  ssAY8910* GetPsg(int index) const { return psg_[index & 1]; }
  ss005289* GetWave() const { return wave_; }
  ssVLM5030* GetSpeech() const { return speech_; }

 private:
  Gx400Driver();
  // The handlers below are static and receive no object pointer, so they need this to reach the
  // board's state.
  static inline Gx400Driver* instance_ = nullptr;

  static uint32_t ControlRead(uint32_t address);
  static void ControlWrite(uint32_t address, uint32_t value);
  static void PitchWrite(uint32_t address, uint32_t value);
  static uint8_t SpeechStatus();
  static void WaveControl0(uint8_t value);
  static void WaveControl1(uint8_t value);
  static int AcknowledgeIrq(int line);
  bool LoadFiles(ssIfDriverConfig* config);
  void MapMemory();
  void MoveBubble();

  bool bubble_system_ = false;
  bool bubble_loaded_ = false;
  bool speech_polled_ = false;
  bool bubble_moved_ = false;
  int bubble_offset_ = 0;
  uint8_t latch_ = 0;
  // 0xFF is also the opcode of RST 38h, which a Z80 in interrupt mode 0 would execute when it
  // reads this from the bus.
  int vector_ = 0xFF;
  uint32_t ticks_ = 0;
  ssAY8910* psg_[2] = {};  // primary, secondary
  ss005289* wave_ = nullptr;
  ssVLM5030* speech_ = nullptr;
  ssTimer* tick_ = nullptr;
  ssTimer* frame_ = nullptr;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> bubble_halves_;  // even half, then odd half
  std::unique_ptr<uint8_t[]> bubble_;
  uint8_t speech_ram_[kSpeechSize] = {};
  uint8_t wave_rom_[2][kWaveSize] = {};
  // One byte for each 8-bit port number, so an index cut to eight bits cannot leave the array.
  uint8_t ports_[256] = {};
};
