// Konami Combat School and its bootleg: a Z80 at 3.579545 MHz with a YM2203
// and, on the original board (variant 0), a uPD7759 reached through
// address pages 0x9000-0xCFFF; the code cell at 0xD000, whose page releases
// the interrupt when read. The bootleg (variant 1) has an MSM5205 that
// nothing starts, the code at 0xA000 with a flag at 0x8000, a write to page
// 0xA800 releasing the interrupt, and a 5150 Hz timer pulsing it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM5205;
class ssTimer;
class ssYM2203;
class ssuPD7759;

class CombatSchoolDriver : public ssBoardDriver {
 public:
  enum Variant : int { kOriginal = 0, kBootleg = 1 };

  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr uint32_t kUpd7759Clock = 640000;
  static constexpr uint32_t kMsm5205Rate = 8000;
  static constexpr int kBootCycles = 3579545;  // the bootleg only
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPcmSize = 0x20000;
  static constexpr uint16_t kCodeCell = 0xD000;
  static constexpr uint16_t kBootlegCodeCell = 0xA000;
  static constexpr uint16_t kBootlegFlag = 0x8000;
  // The bootleg's MSM5205 reads the image from here to its end.
  static constexpr uint16_t kBootlegAdpcmStart = 0xC000;
  static constexpr int kOpnTimerA = 1;
  static constexpr int kOpnTimerB = 2;
  static constexpr int kPulseTimerId = 3;
  static constexpr double kPulsePeriod = 1.0 / 5150.0;
  static constexpr int kVectorFF = 0xFF;

  SS_BOARD_FACTORY_DECL;
  static CombatSchoolDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssuPD7759* GetUpd() const { return upd_; }
  ssMSM5205* GetMsm() const { return msm_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  int GetVector() const { return vector_; }

 private:
  explicit CombatSchoolDriver(int variant);
  uint8_t ReadOriginal(uint16_t a);
  void WriteOriginal(uint16_t a, uint8_t d);
  uint8_t ReadBootleg(uint16_t a);
  void WriteBootleg(uint16_t a, uint8_t d);

  static inline CombatSchoolDriver* instance_ = nullptr;

  const int variant_;
  ssYM2203* opn_ = nullptr;
  ssuPD7759* upd_ = nullptr;
  ssMSM5205* msm_ = nullptr;
  ssTimer* pulse_timer_ = nullptr;
  int vector_ = kVectorFF;
  uint8_t image_[kImageSize] = {};
  std::unique_ptr<uint8_t[]> pcm_;
};
