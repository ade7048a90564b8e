// Konami Rock'n Rage: a 6809 at 1.5 MHz with a YM2151 whose interrupt
// reaches no line and a VLM5030 speaking from a 32 KB ROM. Play puts the
// code at 0x5000 and asserts the IRQ for 20000 cycles; Open ends by playing
// code 59.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ssVLM5030;
class ssYM2151;

class RocknRageDriver : public ssKonamiBoard<RocknRageDriver, 0, ssKonamiAck::kRemembered> {
 public:
  static constexpr double kCpuClock = 1500000.0;
  static constexpr uint32_t kVlmClock = 3579545;
  static constexpr int kBootCycles = 610000;
  static constexpr int kPlayCycles = 20000;
  static constexpr int kOpenCode = 59;
  static constexpr size_t kSpeechSize = 0x8000;
  static constexpr uint16_t kCodeCell = 0x5000;
  static constexpr int kS98TickId = 3;

  SS_BOARD_FACTORY_DECL;
  static RocknRageDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetSpeech() const { return speech_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssVLM5030* GetVlm() const { return vlm_; }

 private:
  friend class ssKonamiBoard<RocknRageDriver, 0, ssKonamiAck::kRemembered>;
  RocknRageDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t v);

  static inline RocknRageDriver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ssVLM5030* vlm_ = nullptr;
  uint8_t speech_[kSpeechSize] = {};
};
