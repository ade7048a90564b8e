// Konami Twin16 and the boards of its design (Thunder Cross, Salamander,
// Black Panther, TMNT, 88 Games, Hyper Crash): a Z80 at 3.579545 MHz runs
// the game's sound program from a 64 KB image with a YM2151 and, by board,
// a 007232, one or two uPD7759, a VLM5030 or a sample player for TMNT's
// YM3014 DAC. Play puts the code into the latch cell at 0xA000 and raises
// the Z80's interrupt until the program reads the cell.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"
#include "sound/chips/lowpass.h"

class ssDriverRegistry;
class ssYM2151;
class ss007232;
class ssuPD7759;
class ssVLM5030;
class ssSamples;

class Twin16Driver : public ssKonamiBoard<Twin16Driver, 0> {
 public:
  enum Variant : int {
    kTwin16 = 1,
    kThunderCross = 2,
    kSalamander = 3,
    kBlackPanther = 4,
    kTmnt = 5,
    k88Games = 6,
    kHyperCrash = 7,
  };
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr uint32_t kUpd7759Clock = 640000;
  static constexpr uint32_t kVlm5030Clock = 3579545;
  static constexpr int kBootCycles = 3579545;
  static constexpr uint16_t kLatch = 0xA000;
  // TMNT's YM3014 ROM: 0x40000 little-endian words, played at 20 kHz.
  static constexpr size_t kTmntRomSize = 0x80000;
  static constexpr uint32_t kTmntSamples = 0x40000;
  static constexpr uint32_t kTmntSampleRate = 20000;
  static constexpr int kS98TickId = 3;

  SS_BOARD_FACTORY_DECL;
  static Twin16Driver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // Board bus (also reached by the tests).

  // One word of TMNT's YM3014 ROM as a 16-bit sample: exponent bits 13-15,
  // mantissa bits 3-12, (mantissa - 512) << (exponent - 3); 0 below
  // exponent 3.
  static int16_t DecodeTmntWord(uint16_t word);

  int GetVariant() const { return variant_; }
  const uint8_t* GetRegion(const char* name) const;
  const int16_t* GetTmntSamples() const { return tmnt_samples_.get(); }
  ssYM2151* GetOpm() const { return opm_; }
  ss007232* GetPcm() const { return pcm_; }
  ssuPD7759* GetUpd(int n) const { return upd_[n & 1]; }
  ssVLM5030* GetVlm() const { return vlm_; }
  ssSamples* GetSamples() const { return samples_; }
  const ssLowPassFilter& GetFilter() const { return filter_; }
  int GetSelectedUpd() const { return selected_upd_; }

 private:
  friend class ssKonamiBoard<Twin16Driver, 0>;
  explicit Twin16Driver(int variant);
  void MapBoard();
  void StartChips(ssIfDriverConfig* config);
  void DecodeTmntRom();
  bool Has007232() const;
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);
  void WriteUpd0Port(uint8_t d);

  static inline Twin16Driver* instance_ = nullptr;

  int variant_;
  ssYM2151* opm_ = nullptr;
  ss007232* pcm_ = nullptr;
  ssuPD7759* upd_[2] = {};
  ssVLM5030* vlm_ = nullptr;
  ssSamples* samples_ = nullptr;
  ssLowPassFilter filter_;
  uint8_t last_9000_ = 0;
  int selected_upd_ = 0;
  // The sample regions, zeroed when allocated.
  std::unique_ptr<uint8_t[]> pcm_region_, pcm2_region_, pcm3_region_;
  size_t pcm_size_ = 0, pcm2_size_ = 0, pcm3_size_ = 0;
  std::unique_ptr<int16_t[]> tmnt_samples_;
};
