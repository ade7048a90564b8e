// Seibu sound-system boards with a YM3812 or a YM2151 and one or two
// MSM6295s (Raiden, Raiden II, Zero Team, Godzilla, SD Gundam Psycho
// Salamander, Toki, Sengoku Mahjong): a Z80 at 3.579545 MHz in interrupt
// mode 0 with a fixed program area, a banked window at 0x8000 and two latch
// bytes from the main processor, whose command and FM interrupts it
// acknowledges through ports.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/board_sound_driver.h"
#include "drivers/seibu/seibu_irq.h"

class ssDriverRegistry;
class ssYM3812;
class ssYM2151;
class ssMSM6295;

class RaidenDriver : public ssBoardDriver {
 public:
  enum Variant : int { kRaiden = 1, kRaiden2, kGodzilla, kSdGundam, kZeroTeam, kToki, kSengokuMahjong };
  static constexpr double kCpuClock = 3579545.0;
  static constexpr size_t kCodeSize = 0x18000;
  static constexpr size_t kIoSize = 0x8000;
  // The largest "pcm_size" taken: the MSM6295's whole address range.
  static constexpr int32_t kMaxPcmSize = 0x1000000;
  static constexpr int kFmTimerA = 1;
  static constexpr int kFmTimerB = 2;
  static constexpr int kFmRelease = 3;
  static constexpr int kDefaultStop = 1023;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static RaidenDriver* Instance() { return instance_; }

  ~RaidenDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  int GetStopCode() const { return stop_code_; }
  const uint8_t* GetCode() const { return code_.data(); }
  const std::vector<uint8_t>& GetPcm(int n) const { return pcm_[n & 1]; }
  ssYM3812* GetOpl() const { return opl_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  bool CommandOutstanding() const { return irq_.CommandOutstanding(); }
  // The code image offset the 0x8000 window shows.
  uint32_t GetBankOffset() const { return bank_offset_; }

 private:
  explicit RaidenDriver(int variant);
  void MapBoard();
  void SelectBank(uint32_t data);
  void StartChips(ssIfDriverConfig* config);
  void StartOki(int n, int mix, uint32_t mask);
  void CopyPcm(size_t to, size_t from, size_t length);
  void UpdateLine();

  static RaidenDriver* instance_;

  int variant_;
  int stop_code_ = kDefaultStop;
  int32_t pcm_size_ = 0;
  uint32_t bank_offset_ = 0x8000;
  SeibuFlagIrq irq_;
  ssYM3812* opl_ = nullptr;
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_[2] = {};
  std::vector<uint8_t> code_ = std::vector<uint8_t>(kCodeSize);
  std::vector<uint8_t> fetch_ = std::vector<uint8_t>(kCodeSize);
  std::vector<uint8_t> io_ = std::vector<uint8_t>(kIoSize);
  std::vector<uint8_t> pcm_[2];
};
