// What the Namco MCU sound boards with a C352 share (System 12 and ND-1 on an
// H8/3002; NB-1, System 11 and System 22 on an M37710): the MCU's time on the
// emulated-time timer service at the board's clock, a 120 Hz timer, the
// program ROM, the C352's sample region sized by the "pcm_size" option and
// the chip over it. A board keeps its map, its shared RAM and how a code
// reaches the MCU.
#pragma once
#include <cstdint>
#include <memory>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_sound_driver.h"

class ssC352;
class ssTimer;

class NamcoC352Board : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x80000;
  static constexpr int kPcmMix = 256;  // the C352's level without a "pcm_mix"

  ~NamcoC352Board() override;
  // The MCU runs clock x seconds cycles on the timer service.
  void Update(double step_seconds, double sample_rate) override;

  int GetVariant() const { return variant_; }
  const uint8_t* GetCode() const { return code_.get(); }
  ssC352* GetChip() const { return c352_; }

 protected:
  // `timer_id`: the 120 Hz timer's id.
  NamcoC352Board(int variant, int clock, int timer_id);

  // The sample region from the "pcm_size" option (`default_size` without
  // one); false, the error set, outside 1 to 16 MB.
  bool AllocatePcm(ssIfDriverConfig* config, int default_size);
  // The MCU on the timer service, with no interrupt acknowledge, marked as
  // started; returns its cycle counter.
  int32_t* StartMcu(cpu_info_fn info);
  // One slice of `cycles` on the timer service.
  void RunSlice(int cycles);
  // The C352 at `chip_clock` over the sample region, at the "pcm_mix" level.
  void StartC352(ssIfDriverConfig* config, uint32_t chip_clock);

  int variant_;
  int clock_;
  ssC352* c352_ = nullptr;
  ssTimer* timer_ = nullptr;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> pcm_;
  int pcm_size_ = 0;
};
