// Konami System GX and ZR107 sound boards: a 68000 at 16 MHz with two 054539
// PCM chips and, on System GX, a TMS57002 effect processor that reworks the
// chips' four outputs sample by sample (filter group 0). The main board's
// command reaches the sound program through 16 shared command registers,
// bytes 8-11 of which Play fills, with interrupt level 1; chip #1's timer
// raises level 2.
//
// "cryptklr" is accepted without a type record: its program files hold one
// image whose words are byte-swapped, as on ZR107.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"
#include "sound/chips/lowpass.h"

class ssDriverRegistry;
class ss054539;
class TMS57002;

class GxMotherDriver : public ssBoardDriver {
 public:
  enum Variant { kSystemGx = 1, kZr107 = 2, kCryptKiller = 3 };
  static constexpr double kCpuClock = 16000000.0;
  static constexpr uint32_t kChipRate = 48000;
  static constexpr int kBootCycles = 6000000;
  static constexpr size_t kProgramSize = 0x80000;
  static constexpr size_t kRamSize = 0x10000;
  static constexpr int kChipTimer = 1;
  static constexpr int kCommandLevel = 1;
  static constexpr int kTimerLevel = 2;
  static constexpr int kDspCyclesPerSample = 250;
  static constexpr int kZr107HandshakeCycles = 500;

  SS_BOARD_FACTORY_DECL;
  static GxMotherDriver* Instance() { return instance_; }

  ~GxMotherDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  static uint32_t ReadByte(uint32_t address);
  static void WriteByte(uint32_t address, uint32_t value);
  static uint32_t ReadWord(uint32_t address);
  static void WriteWord(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  uint8_t GetCommand(int n) const { return command_[n & 15]; }
  uint8_t GetControl() const { return control_; }
  bool IsDspStarted() const { return dsp_started_; }
  size_t GetPcmSize() const { return pcm_size_; }
  // 0: #1 (with the timer), 1: #2.
  ss054539* GetChip(int n) const { return chip_[n & 1]; }
  TMS57002* GetDsp() const { return dsp_.get(); }
  const ssLowPassFilter& GetFilter(int n) const { return filter_[n & 1]; }
  int GetLine(int line) const { return cpu_.GetLine(line); }

 private:
  explicit GxMotherDriver(int variant);
  void LayOutProgram(const uint8_t* staging);
  void WriteControl(uint8_t value);
  void PostCode(uint32_t value);
  void RunDsp(void** outputs, unsigned frames);
  uint8_t Read(uint32_t a);
  void Write(uint32_t a, uint8_t d);

  static inline GxMotherDriver* instance_ = nullptr;

  int variant_;
  ss054539* chip_[2] = {};
  std::unique_ptr<TMS57002> dsp_;
  ssLowPassFilter filter_[2];
  bool dsp_started_ = false;
  uint8_t control_ = 0xFF;
  uint8_t command_[16] = {};
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> pcm_;
  size_t pcm_size_ = 0;
};
