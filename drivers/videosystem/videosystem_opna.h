// The shape the two Video System YM2608 boards share (Hatris, Super
// Formula): one Z80 and a YM2608 on the classic engine whatever the user's
// setting, with 256 KB of ADPCM memory sent to a real chip when the start
// finishes on the sound thread; the chip's timers on the Z80's line 0,
// released by a flag reset. Each board adds its map, ports and the way the
// code reaches the program.
#pragma once
#include <cstdint>
#include <memory>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_sound_driver.h"

class ssYM2608;

class VsOpnaBoard : public ssBoardDriver {
 public:
  static constexpr uint32_t kCodeSize = 0x20000;
  static constexpr uint32_t kRamSize = 0x800;
  static constexpr uint32_t kAdpcmSize = 0x40000;
  static constexpr uint32_t kFmClock = 8000000;
  static constexpr uint16_t kRamStart = 0x7800;
  static constexpr uint32_t kUpperCode = 0x10000;
  static constexpr int kStopCode = 1;
  static constexpr int kVector = 0xFF;

  bool IsDeferredStart(ssIfDriverConfig*) override { return true; }
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;

  // State, for tests.
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPorts() const { return ports_; }
  const uint8_t* GetAdpcm() const { return adpcm_.get(); }
  ssYM2608* GetChip() const { return chip_; }
  int GetVector() const { return vector_; }

 protected:
  explicit VsOpnaBoard(double cpu_clock);
  // The files, the Z80 on a 16-bit bus with the hold acknowledge; the
  // caller maps memory and ports, then calls ResetZ80.
  bool LoadAndStartZ80(ssIfDriverConfig* config, cpu_irq_callback ack);
  void ResetZ80();
  // The chip at 8 MHz on the ADPCM memory with its interrupt target; the
  // caller sets the levels and adds it to the mixer.
  void InitChip();
  int AcknowledgeHold(int line) { return cpu_.AcknowledgeHold(line, vector_); }
  // Copies the ADPCM memory to a real chip (nothing without one).
  void UploadAdpcm();

  const double cpu_clock_;
  ssYM2608* chip_;
  int vector_ = kVector;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> adpcm_;
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
};

// The four part levels both rows list (record initialisers).
#define VS_YM2608_PART_OPTIONS(fm, ssg, rhythm, adpcm)                                                 \
  {"fm_mix", fm, "YM2608(FM) mixing level"}, {"ssg_mix", ssg, "YM2608(SSG) mixing level"},             \
      {"rhythm_mix", rhythm, "YM2608(RHYTHM) mixing level"}, {"adpcm_mix", adpcm, "YM2608(ADPCM) mixing level"}
