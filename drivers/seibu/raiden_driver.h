// Seibu sound-system boards with a YM3812 or a YM2151 and one or two
// MSM6295s (Raiden, Raiden II, Zero Team, Godzilla, SD Gundam Psycho
// Salamander, Toki, Sengoku Mahjong): a Z80 at 3.579545 MHz in interrupt
// mode 0 with a fixed program area, a banked window at 0x8000 and two latch
// bytes from the main processor, whose command and FM interrupts it
// acknowledges through ports.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/seibu/seibu_sound_board.h"

class ssYM3812;
class ssMSM6295;

class RaidenDriver : public SeibuSoundBoard<SeibuFlagIrq> {
 public:
  enum Variant : int { kRaiden = 1, kRaiden2, kGodzilla, kSdGundam, kZeroTeam, kToki, kSengokuMahjong };
  static constexpr double kCpuClock = 3579545.0;
  // The largest "pcm_size" taken: the MSM6295's whole address range.
  static constexpr int32_t kMaxPcmSize = 0x1000000;
  static constexpr int kDefaultStop = 1023;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static RaidenDriver* Instance() { return instance_; }

  ~RaidenDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  bool Play(int code) override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  const std::vector<uint8_t>& GetPcm(int n) const { return pcm_[n & 1]; }
  ssYM3812* GetOpl() const { return opl_; }
  ssMSM6295* GetOki(int n) const { return oki_[n & 1]; }
  bool CommandOutstanding() const { return irq_.CommandOutstanding(); }
  // The code image offset the 0x8000 window shows.
  uint32_t GetBankOffset() const { return bank_offset_; }

 private:
  explicit RaidenDriver(int variant);
  void SelectBank(uint32_t data);
  void StartChips(ssIfDriverConfig* config);
  void StartOki(int n, int mix, uint32_t mask);
  void CopyPcm(size_t to, size_t from, size_t length);
  void TickFmTimer(int id) override;

  static inline RaidenDriver* instance_ = nullptr;

  int variant_;
  int32_t pcm_size_ = 0;
  uint32_t bank_offset_ = 0x8000;
  ssYM3812* opl_ = nullptr;
  ssMSM6295* oki_[2] = {};
  std::vector<uint8_t> pcm_[2];
};
