// Seibu sound-system boards with one or two YM2203s or a YM2151 and
// MSM5205s driven through address registers (Dead Angle, Pop'n Run, Cabal,
// Kyukyoku no Othello): a Z80 in interrupt mode 0 with a fixed program
// area, a banked window at 0x8000 and two latch bytes from the main
// processor, told of its sources by one vector byte.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/seibu/seibu_sound_board.h"

class ssYM2203;
class ssMSM5205;

class DeadAngleDriver : public SeibuSoundBoard<SeibuVectorIrq> {
 public:
  enum Variant : int { kDeadAngle = 0, kPopnRun, kCabal, kKothello };
  static constexpr size_t kPcmAreaSize = 0x10000;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static DeadAngleDriver* Instance() { return instance_; }

  ~DeadAngleDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  bool Play(int code) override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  double GetCpuClock() const { return cpu_clock_; }
  uint8_t GetVector() const { return irq_.Vector(); }
  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }
  ssMSM5205* GetAdpcm(int n) const { return adpcm_[n & 1]; }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit DeadAngleDriver(int variant);
  void SelectBank(uint32_t data);
  void StartChips(ssIfDriverConfig* config);
  void StartAdpcm(int n, uint32_t rate, int mix);
  void VoiceControl(int n, uint8_t data);

  static inline DeadAngleDriver* instance_ = nullptr;

  int variant_;
  double cpu_clock_ = 3579545.0;
  int voice_start_[2] = {};
  int voice_end_[2] = {};
  ssYM2203* opn_[2] = {};
  ssMSM5205* adpcm_[2] = {};
  // Both MSM5205 areas, the second right after the first.
  std::vector<uint8_t> pcm_ = std::vector<uint8_t>(2 * kPcmAreaSize);
};
