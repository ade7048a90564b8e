// Technos Kunio-kun (Renegade) and Dodgeball boards: a 6809 at 2 MHz with a
// YM3526 and a one-voice ADPCM player started by one byte (Kunio-kun), or
// with a YM3812 and two MSM5205s whose start and end the program sets
// through registers (Dodgeball). Play writes the code at 0x1000 and pulses
// the IRQ; each FM timer overflow pulses the FIRQ.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "drivers/technos/technos_board.h"
#include "sound/chips/adpcm_voice.h"

class ssDriverRegistry;
class ssMSM5205;
class ssOPLChip;

class KunioDriver : public TechnosBoardOf<KunioDriver> {
 public:
  enum Variant : int { kKuniokun = 0, kNkdodge = 1 };

  // The Kunio-kun sample player: one OKI ADPCM voice on the 3-dB volume
  // table, high nibble first, with the stop decay, shown as one channel.
  class ssRenegadeSample : public ssADPCM {
   public:
    ssRenegadeSample();
    // Sets the voice's rate and volume and fills the channel record.
    bool Init(uint32_t sample_rate);

    int GetChannelCount() override { return 1; }
    ssChannelInfo* GetChannelInfo(int) override { return &info_; }
    int DumpRegisters(uint8_t*, int, int) override { return 0; }

    ssChannelInfo& Record() { return info_; }
    // What the voice was last started on.
    const uint8_t* GetData() const { return voices_[0].data; }
    uint32_t GetLength() const { return voices_[0].length; }

   private:
    ssChannelInfo info_;
  };

  static constexpr double kCpuClock = 2000000.0;
  static constexpr uint32_t kFmClock = 3000000;
  static constexpr uint32_t kSampleRate = 8000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPcmSize = 0x80000;
  static constexpr uint16_t kLatch = 0x1000;
  // Sample triggers: codes from kFirstSample, 0x2000 bytes apart, within
  // the first 128 KB.
  static constexpr int kFirstSample = 44;
  static constexpr uint32_t kSampleStep = 0x2000;
  static constexpr uint32_t kSampleSpan = 0x20000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;


  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssOPLChip* GetFm() const { return fm_; }
  ssRenegadeSample* GetSample() const { return sample_; }
  ssMSM5205* GetAdpcm(int n) const { return adpcm_[n & 1]; }
  uint32_t GetStart(int n) const { return start_[n & 1]; }
  uint32_t GetEnd(int n) const { return end_[n & 1]; }
  // Offset and length of MSM5205 #n's last play (length 0: none).
  uint32_t GetPlayedOffset(int n) const { return played_offset_[n & 1]; }
  uint32_t GetPlayedLength(int n) const { return played_length_[n & 1]; }

 private:
  friend class TechnosBoardOf<KunioDriver>;
  explicit KunioDriver(int variant);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t v);
  void TriggerSample(uint8_t c);
  void WriteAdpcm(uint16_t a, uint8_t v);

  int variant_;
  ssOPLChip* fm_ = nullptr;
  ssRenegadeSample* sample_ = nullptr;
  ssMSM5205* adpcm_[2] = {};
  uint32_t start_[2] = {};
  uint32_t end_[2] = {};
  uint32_t played_offset_[2] = {};
  uint32_t played_length_[2] = {};
  uint8_t image_[kImageSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
