// The Taito B, F2 and X systems and the dual-68000 boards: a Z80 (4 MHz
// unless "z80_clock" says otherwise) with a YM2610 at 8 MHz whose ADPCM
// images the driver loads, and the code through the sound-communication
// mailbox with an NMI. The dual-68000 boards steer the YM2610's left and
// right output across the stereo field through four volume ports at
// 0xE400-0xE403; the F2 and X systems take the YM2610's part volumes from
// the title.
#pragma once
#include <cstdint>

#include "drivers/taito/taito_opnb.h"

class ssDriverRegistry;

class TaitoDriver : public TaitoOpnbBoardOf<TaitoDriver> {
 public:
  enum Variant : int { kDual68 = 1, kF2System = 2, kBSystem = 3, kXSystem = 4 };
  static constexpr uint32_t kAdpcmASize = 0x300000;
  static constexpr uint32_t kAdpcmBSize = 0x100000;
  static constexpr int kBootCycles = 1000;
  static constexpr uint16_t kVolumePorts = 0xE400;  // four, dual-68000 only

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  bool Play(int code) override;

  int GetVariant() const { return variant_; }
  int GetVolumeMultiple() const { return volume_multiple_; }
  bool IsStereo() const { return stereo_; }

 protected:
  void WriteBoardAddress(uint16_t address, uint8_t data) override;

 private:
  explicit TaitoDriver(int variant);

  int variant_;
  bool stereo_ = true;
  int volume_multiple_ = 1;
};
