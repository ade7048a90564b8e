// YM2608 (OPNA) chip class, and the YMF288 and YMF297 that share its
// register map: six FM channels, a three-channel SSG, the six-instrument
// rhythm unit and (when made with it) the ADPCM-B unit with its sample
// memory, behind four ports: 0/1 address and data of part 1 (0x000-0x0FF),
// 2/3 address and data of part 2 (0x100-0x1FF).
//
// The front end keeps the 512-byte register mirror, runs timers A and B
// through ssFMTimer, feeds the channel view and the note table, mirrors
// writes to a real chip (a direct device or the ROMEO/GIMIC stream) and
// uploads the ADPCM memory to it. One subclass per engine renders:
//   ssym2608_fmsyn   FM::OPNA: FM, rhythm from WAV files, ADPCM-B   (0 and others)
//   ssym2608_classic the classic OPNA core, rhythm from the ROM    (engine 1)
//   ssym2608_fmx     fmx::ym2608: FM, SSG, rhythm, ADPCM-B in one   (engine 4)
//                    output (ym2608_fmx.h)
//
// Channel order (mute bits, GetChannelInfo): FM 1-6 (with the channel-3
// slot view FM 1-2, channel 3's slots 1-4, FM 4-6), SSG A-C, ADPCM (with
// the unit), rhythm BD SD TOP HH TOM RIM.
//
// The rhythm of the fmsyn engine comes from "2608_BD.WAV", "2608_SD.WAV",
// "2608_TOP.WAV", "2608_HH.WAV", "2608_TOM.WAV" and "2608_RIM.WAV" (or
// "2608_RYM.WAV") in the current directory; the classic and fmx engines read
// the chip's internal rhythm ROM "ym2608_adpcm_rom.bin" from the archive set
// "ym2608" (CRC-32 23C9E0D8). Both are the user's own.
//
// Drivers: Create -> port handlers -> Init -> SetIrqTarget -> SetVolume ->
// SetPartVolume -> SetRealChipFmGain / SetRealChipRhythmGain -> the mixer's
// AddChip -> (FinishStart) UploadAdpcmToRealChip -> Write / Read and Render.
//
// The ADPCM image given to Init stays the driver's. The classic engine
// plays from it and writes into it: the driver's buffer must outlive the
// chip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/sound_chip.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/classic_adaptor.h"
#include "sound/fm/fm_timer.h"
#include "sound/fm/fmsyn_opn_adaptor.h"
#include "sound/fm/opn_chip.h"
#include "sound/fm/opn_real_chip.h"

class ssYM2608 : public ssOPNTwoPartChip, public ssFMTimer {
 public:
  static constexpr int kRecords = 16;
  static constexpr int kRhythms = 6;
  static constexpr size_t kAdpcmMemory = 0x40000;  // 256 KB of ADPCM-B memory
  static constexpr size_t kRhythmRom = 0x2000;     // 8 KB internal rhythm ROM
  static constexpr uint32_t kRhythmRomCrc = 0x23C9E0D8;
  static constexpr const char* kRhythmRomArchive = "ym2608";
  static constexpr const char* kRhythmRomName = "ym2608_adpcm_rom.bin";
  // Engine mute mask.
  static constexpr int kEngineAdpcm = 9;
  static constexpr int kEngineRhythmShift = 10;
  // fmsyn YM2608s that have an engine at a time.
  static constexpr int kFmsynEngineSlots = 5;
  // Models of Create.
  enum Model : int { kYM2608 = 0, kYMF288 = 1, kYMF297 = 2 };

  // engine: SS_ENGINE_SETTING takes `ym2608_type` of settings; 1 classic,
  // 4 fmx, every other number fmsyn. model names the chip. real_chip:
  // 1-based stream module, 0 none. The chip keeps settings for its engine
  // and its SSG. The caller owns the result.
  static ssYM2608* Create(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
                          int engine, const ssChipSettings& settings, int model = kYM2608);

  int GetChannelCount() override;
  ssChannelInfo* GetChannelInfo(int channel) override;
  void SetMuteMask(uint64_t mask) override;

  // Family operations. Init binds real hardware, sets the timer tick and
  // names the channels; each engine's Init calls it first, starts its engine
  // at output_rate (Hz) and decides the result (false: no engine, silence on
  // every later call). image/length:
  // the ADPCM-B memory the driver supplies (it stays the driver's); preload
  // starts the engine from it; eight_bit: the image is for the 8-bit
  // (bit-plane) memory layout.
  virtual bool Init(uint32_t clock, int output_rate, uint8_t* image = nullptr, size_t length = 0, bool preload = false,
                    bool eight_bit = false);
  // Part 0 FM, 1 SSG, 2 rhythm total, 3 ADPCM; half-decibel steps.
  virtual void SetPartVolume(int part, int level) = 0;

  // Bus access, ports 0-3.
  void Write(int port, int data);
  uint8_t Read(int port);
  void SetPortWriteHandler(int port, ssAY8910::PortWriteFn fn) { ssg_->SetPortWriteHandler(port, fn); }
  // Offsets for carrier and rhythm total levels sent to a real chip
  // (ignored on a full YM2608 module).
  void SetRealChipFmGain(int gain);
  void SetRealChipRhythmGain(int gain);
  // Copies an ADPCM memory image into a real YM2608 (from FinishStart),
  // with the "ADPCM" progress line on progress; stops where it stands when
  // progress asks to quit.
  void UploadAdpcmToRealChip(const uint8_t* image, size_t length, bool eight_bit, ssUploadProgress& progress);
  // Rewrites an image for the 8-bit memory layout: bit n of byte i goes to
  // bit (i & 7) of plane byte n x 32768 + i / 8. Only the bytes the image
  // holds are read (the rest counts as 0); nothing without eight_bit.
  static void ConvertToBitPlanes(uint8_t* image, size_t length, bool eight_bit);
  // Rebuilds the note table for an FM divider and sets the SSG clock.
  void SetClockDividers(int fm_divider, int ssg_divider);

  // State, for drivers and tests.
  int GetFmViewCount() const { return fm_views_; }
  bool HasAdpcmUnit() const { return adpcm_; }
  bool HasSlotView() const { return slot_view_; }
  int GetAdpcmRecord() const { return adpcm_record_; }
  int GetRhythmRecord() const { return rhythm_record_; }
  int GetRealChipFmGain() const { return real_gain_; }
  int GetRealChipRhythmGain() const { return rhythm_gain_; }
  // Engine mute mask of a chip mute mask.
  uint32_t EngineMask(uint64_t mask) const;

 protected:
  ssYM2608(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
           const ssChipSettings& settings);

  // For the engine subclasses: the inner SSG (type and engine of
  // ssAY8910::Create), started at a quarter of the clock and named after the
  // chip, and its read path (port 1).
  void MakeSsg(int type, int engine);
  void StartSsg(uint32_t clock, int output_rate);
  uint8_t ReadSsgPort() { return ReadSsgRegister(latch1_); }
  // Every part at its volume from the chip settings (an engine's Init).
  void SetPartVolumesFromSettings();
  // After each Render: the ADPCM record ends its note once the engine's
  // ADPCM-B unit has stopped.
  void EndAdpcmNote();
  virtual bool AdpcmBusy() = 0;

  ssChannelInfo channels_[kRecords];

 private:
  void SelectPrescaler(int reg);
  void WritePart(int part, int r, int data);
  // Engine routing while real hardware plays: whether the engine gets the
  // register, and with what data.
  bool RouteDirect(int part, int r, int& data) const;
  bool RouteToEngine(int part, int r, int data);
  static bool RouteRomeo(int part, int r);
  // Whether the stream gets a register, and its mask.
  uint8_t StreamMask(int part, int r) const;

  bool Muted(int view_channel) const { return (mute_mask_.load() >> view_channel) & 1; }
  unsigned SsgMuteBits() const { return unsigned(mute_mask_.load() >> fm_views_) & 7; }
  unsigned RhythmMuteBits() const { return unsigned(mute_mask_.load() >> (rhythm_record_ + 3)) & 0x3F; }
  bool AdpcmMuted() const { return adpcm_record_ >= 0 && Muted(adpcm_record_ + 3); }
  opn_real::FmView RealView(int part) const;
  int RealChipValue(int part, int r, int data);
  // The value of a register write for real hardware, with the SSG, rhythm
  // and ADPCM mutes.
  int RealValue(int part, int r, int data);
  void SendReal(int part, int r, int value);
  void ResendToRealChip(int full_reg);
  void ResendLevels(uint64_t changed);

  uint8_t UpdateKeyDisplay(uint8_t data);
  void UpdateDisplay(int r, uint8_t data, int part);
  void UpdatePart2Display(int r, uint8_t data);
  void UpdateAdpcmDisplay(int r, uint8_t data);
  int FmRecord(int c, int part) const;
  void UpdateLevel(int record, int part, int c);
  void UpdateRhythmDisplay(int r, uint8_t data);

  int fm_views_;
  bool slot_view_;
  bool adpcm_;
  int adpcm_record_;
  int rhythm_record_;
  uint8_t last_data_ = 0;
  uint16_t fnum_high_[2] = {};  // last 0xA4-0xA6 of each part, AND 0x3F
  int real_gain_ = 0;
  int rhythm_gain_ = 0;
};

namespace FM {
class OPNA;
}

// fmsyn engine: FM::OPNA with FM, rhythm and ADPCM-B on output 0 (32-bit
// stereo), the inner SSG on the outputs after it. At most kEngineSlots
// fmsyn YM2608s have an engine at a time.
class ssym2608_fmsyn : public ssFmsynOpnAdaptor<ssYM2608, FM::OPNA, ssYM2608::kFmsynEngineSlots> {
 public:
  ssym2608_fmsyn(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
                 const ssChipSettings& settings);

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate, uint8_t* image = nullptr, size_t length = 0, bool preload = false,
            bool eight_bit = false) override;
  void SetPartVolume(int part, int level) override;
  uint8_t ReadEngine(int port) override;

 protected:
  bool AdpcmBusy() override;
};

// Classic OPNA core: FM, rhythm and ADPCM-B on output 0 (32-bit stereo),
// the inner SSG after it. With no image from the driver the core plays
// from a memory of its own.
struct ym2608_state;

class ssym2608_classic : public ssClassicAdaptor<ssYM2608, ym2608_state> {
 public:
  ssym2608_classic(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
                   const ssChipSettings& settings);

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate, uint8_t* image = nullptr, size_t length = 0, bool preload = false,
            bool eight_bit = false) override;
  void SetPartVolume(int part, int level) override;
  void WriteEngine(int reg, int data) override;
  uint8_t ReadEngine(int port) override;
  void SetEngineMuteMask(uint32_t mask) override;
  void TimerAOverflow() override;

  const uint8_t* GetRhythmRom() const { return rhythm_rom_.get(); }
  // The part gains in the core's fixed point (256 = unity): FM, rhythm, ADPCM.
  int GetPartGain(int part) const { return part_gain_[part % 3]; }

 protected:
  bool AdpcmBusy() override;

 private:
  std::unique_ptr<uint8_t[]> rhythm_rom_;
  std::unique_ptr<uint8_t[]> own_memory_;  // when the driver gives none
  int part_gain_[3] = {256, 512, 512};
};

// The internal rhythm ROM image of the classic and fmx engines into
// `rom` (kRhythmRom bytes): false when the archive set does not open; a
// missing member or one with another CRC-32 leaves `rom` unchanged.
bool ym2608_load_rhythm_rom(uint8_t* rom);
