// PC-8801 titles under MUCOM88 programs on a YM2608 without ADPCM memory
// (mucom88/ed2: form 1, "MUCOM88 OPNA"; mucom88/sorcva: form 2, "MUCOM88
// PC88VA", whose PC-88VA songs get their header rewritten on every copy).
// The program starts at 0x4000 and takes codes from its mailbox at
// 0x4010-0x4011; a write of N to port 0x00 copies song N (16 KB) to 0xC000.
// Timer B interrupts are pulsed through vector 8 unless bit 7 of port 0x32
// (mirrored by 0xAA) is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/base/board_driver.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/sound_driver.h"
#include "drivers/pc88/pc88_common.h"

class ssDriverRegistry;
class ssYM2608;

class Ed2Driver : public pc88::FlatZ80PlayerOf<Ed2Driver> {
 public:
  enum Form : int { kEd2 = 1, kSorcerianVA = 2 };
  static constexpr double kClock = 4000000.0;
  static constexpr size_t kSongs = 128, kSongSize = 16384;
  static constexpr uint16_t kStart = 0x4000, kSongTarget = 0xC000;

  SS_BOARD_FACTORY_DECL;

  ~Ed2Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  ssYM2608* GetOpna() const { return opna_; }

 private:
  explicit Ed2Driver(int form);
  void RequestSong(uint8_t n);
  void RewriteHeader();

  ssYM2608* opna_ = nullptr;
  pc88::Slots songs_;
};
