// Seibu sound-system boards with one or two YM2203s or a YM2151 and
// MSM5205s driven through address registers (Dead Angle, Pop'n Run, Cabal,
// Kyukyoku no Othello): a Z80 in interrupt mode 0 with a fixed program
// area, a banked window at 0x8000 and two latch bytes from the main
// processor, told of its sources by one vector byte.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/board_sound_driver.h"
#include "drivers/seibu/seibu_irq.h"

class ssDriverRegistry;
class ssYM2203;
class ssYM2151;
class ssMSM5205;

class DeadAngleDriver : public ssBoardDriver {
 public:
  enum Variant : int { kDeadAngle = 0, kPopnRun, kCabal, kKothello };
  static constexpr size_t kCodeSize = 0x18000;
  static constexpr size_t kIoSize = 0x8000;
  static constexpr size_t kPcmAreaSize = 0x10000;
  static constexpr int kFmTimerA = 1;
  static constexpr int kFmTimerB = 2;
  static constexpr int kFmRelease = 3;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static DeadAngleDriver* Instance() { return instance_; }

  ~DeadAngleDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  int GetStopCode() const { return stop_code_; }
  double GetCpuClock() const { return cpu_clock_; }
  uint8_t GetVector() const { return irq_.Vector(); }
  const uint8_t* GetCode() const { return code_.data(); }
  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM5205* GetAdpcm(int n) const { return adpcm_[n & 1]; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit DeadAngleDriver(int variant);
  void MapBoard();
  void SelectBank(uint32_t data);
  void StartChips(ssIfDriverConfig* config);
  void StartAdpcm(int n, uint32_t rate, int mix);
  void VoiceControl(int n, uint8_t data);
  void LineFromVector();

  static DeadAngleDriver* instance_;

  int variant_;
  int stop_code_ = 1023;
  double cpu_clock_ = 3579545.0;
  int voice_start_[2] = {};
  int voice_end_[2] = {};
  SeibuVectorIrq irq_;
  ssYM2203* opn_[2] = {};
  ssYM2151* opm_ = nullptr;
  ssMSM5205* adpcm_[2] = {};
  std::vector<uint8_t> code_ = std::vector<uint8_t>(kCodeSize);
  std::vector<uint8_t> fetch_ = std::vector<uint8_t>(kCodeSize);
  std::vector<uint8_t> io_ = std::vector<uint8_t>(kIoSize);
  // Both MSM5205 areas, the second right after the first.
  std::vector<uint8_t> pcm_ = std::vector<uint8_t>(2 * kPcmAreaSize);
};
