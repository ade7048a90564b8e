// Titles whose music runs under the MUCOM88 sound program on a PC-8801 with
// a YM2608 (mucom88/scheme: form 1, program at 0x9000, mailbox in RAM at
// 0x9010-0x9013; mucom88/yk-2disk: form 2, program at 0x5800, mailbox in
// ports 0xEC-0xEE). The YM2608 answers at 0x44-0x47 and at the second
// board's 0xA8-0xAD; its ADPCM memory is loaded from "adpcm" items placed
// by the sample table that the loaded program carries. Timer interrupts are
// pulsed through vector 8 unless bit 7 of port 0x32 (mirrored by 0xAA) is
// set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_driver.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/sound_driver.h"
#include "drivers/pc88/pc88_common.h"

class ssDriverRegistry;
class ssTimer;
class ssYM2608;

class SchemeDriver : public pc88::FlatZ80PlayerOf<SchemeDriver> {
 public:
  enum Form : int { kScheme = 1, kYk2Disk = 2 };
  static constexpr double kClock = 4000000.0;
  static constexpr size_t kAdpcmSize = 0x40000;
  static constexpr size_t kSongs = 128, kSongSize = 8192;

  SS_BOARD_FACTORY_DECL;

  ~SchemeDriver() override;
  bool IsDeferredStart(ssIfDriverConfig*) override { return true; }
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* AdpcmRam() const { return adpcm_.get(); }
  ssYM2608* GetOpna() const { return opna_; }

 private:
  explicit SchemeDriver(int form);
  pc88::ItemRead LoadSample(ssUnZip& zip, const std::string& file, uint32_t index);
  void RequestSong(uint8_t n);

  int subtype_ = 0;
  bool adpcm_loaded_ = false;
  ssYM2608* opna_ = nullptr;
  ssTimer* fine_timer_ = nullptr;
  pc88::Slots songs_;
  std::unique_ptr<uint8_t[]> adpcm_;
};
