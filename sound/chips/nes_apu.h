// The NES sound chip front end: binds one NSF image to the process-wide NES
// and Game Boy music engine (players/nesgb), which runs the image's 6502
// program and renders the 2A03 and the expansion devices the image declares
// (FDS, VRC6, VRC7, Sunsoft 5B, N163, MMC5). This class starts and stops
// songs, renders under its own lock at the player's speed, passes options,
// per-device volumes and the mute mask on, and fills the channel and register
// views from the devices' register-write hooks.
//
// The engine has one state for the process: one ssNESAPU or ssDMG exists at a
// time.
//
// Register image (DumpRegisters): 0-23 the 2A03's 0x4000-0x4017; 32-47 the
// FDS's 0x4080-0x408F; 48-58 VRC6 (4 x unit + register); 64-79 Sunsoft 5B
// registers; 80-207 N163 internal memory; 208 + k MMC5 0x5000 + k; 224 + r
// VRC7 register r.
#pragma once

#include <cstdint>
#include <memory>

#include "core/sound_chip.h"
#include "platform/sync.h"
#include "players/nesgb/nsf_engine.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/speed_source.h"

namespace nes_apu {

inline constexpr int kMaxChannels = 32;
inline constexpr int kApuChannels = 5;
inline constexpr int kImageSize = 512;
inline constexpr int kApuNotes = 2048;
inline constexpr int kDeviceNotes = 4096;

// Positions in the register image.
inline constexpr int kImageApu = 0;
inline constexpr int kImageFds = 32;
inline constexpr int kImageVrc6 = 48;
inline constexpr int kImage5b = 64;
inline constexpr int kImageN163 = 80;
inline constexpr int kImageMmc5 = 208;
inline constexpr int kImageVrc7 = 224;

// Expansion devices in channel-list order.
enum Expansion : int { kFds = 0, kVrc6, kVrc7, kSunsoft5b, kN163, kMmc5, kExpansions };

// Volume units of SetMixVolume.
inline constexpr int kUnitDmg = 10;

}  // namespace nes_apu

class ssDriverInfo;

class ssNESAPU : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  ssNESAPU();
  ~ssNESAPU() override;

  // Engine options; they reach the engine at Init.
  void SetN163RealMode(int value) { n163_real_mode_ = value; }
  void SetFdsRealMode(int value) { fds_real_mode_ = value; }
  void SetNesRealDac(int value) { nes_real_dac_ = value; }
  void SetApuType(int value) { apu_type_ = value; }

  // Loads the NSF image into the engine at `rate` output frames a second,
  // builds the channel list of the devices it declares (their chip names go
  // to `info` when given) and installs the hooks. False when the engine
  // rejects the image (five channels stay, no hook is installed).
  bool Init(const uint8_t* image, uint32_t size, int rate, ssDriverInfo* info = nullptr);
  // Where Render reads the play speed (none: normal speed).
  void SetSpeedSource(ssSpeedSource source) { speed_ = std::move(source); }
  // Units 0-6 and 10; unit 0: high 16 bits the 2A03 tone channels, low 16
  // bits the DPCM. Reaches the engine at each StartSong.
  void SetMixVolume(int unit, int value);
  // n counts from 0.
  void StartSong(int n);
  void StopSong();

  int GetChannelCount() override { return channel_count_; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  uint64_t GetMuteMask() override { return mute_; }

  // State, for tests and the views.
  bool IsPlaying() const { return playing_ != 0; }
  int GetDeviceFlags() const { return device_flags_; }
  int GetFirstChannel(nes_apu::Expansion e) const { return first_[e]; }
  const NsfVolumes& GetVolumes() const { return volumes_; }
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetApuNotes() const { return apu_notes_; }

  // The hooks (register index, value, this chip).
  static void ApuHook(uint32_t index, uint32_t value, void* user);
  static void FdsHook(uint32_t index, uint32_t value, void* user);
  static void Vrc6Hook(uint32_t index, uint32_t value, void* user);
  static void Vrc7Hook(uint32_t index, uint32_t value, void* user);
  static void Sunsoft5bHook(uint32_t index, uint32_t value, void* user);
  static void N163Hook(uint32_t index, uint32_t value, void* user);
  static void Mmc5Hook(uint32_t index, uint32_t value, void* user);

 private:
  void BuildChannels(ssDriverInfo* info);
  void BuildNoteTables();
  void InstallHooks(bool on);
  void KeyOffInactiveApu(int channels);
  void ShowDpcmFull();
  ssChannelInfo& Channel(nes_apu::Expansion e, int i) { return channels_[first_[e] + i]; }
  bool Present(nes_apu::Expansion e) const;

  void OnApu(uint32_t index, uint8_t value);
  void OnFds(uint32_t index, uint8_t value);
  void OnVrc6(uint32_t index, uint8_t value);
  void OnVrc7(uint32_t index, uint8_t value);
  void OnSunsoft5b(uint32_t index, uint8_t value);
  void OnN163(uint32_t index, uint8_t value);
  void OnMmc5(uint32_t index, uint8_t value);

  ssChannelInfo channels_[nes_apu::kMaxChannels];
  int channel_count_ = nes_apu::kApuChannels;
  int first_[nes_apu::kExpansions] = {};
  NsfVolumes volumes_{};
  int32_t dmg_volume_ = 0;  // unit 10
  int n163_real_mode_ = 0;
  int fds_real_mode_ = 3;
  int nes_real_dac_ = 1;
  int apu_type_ = 0;
  int rate_ = 44100;
  ssSpeedSource speed_;
  double sunsoft5b_clock_ = 2147727.0;
  uint8_t image_[nes_apu::kImageSize] = {};
  uint8_t apu_notes_[nes_apu::kApuNotes] = {};
  std::unique_ptr<uint8_t[]> vrc6_notes_, vrc7_notes_, sunsoft5b_notes_, fds_notes_;
  int device_flags_ = 0;
  bool hooks_ = false;
  uint64_t mute_ = 0;
  uint8_t playing_ = 0;
  plat::CriticalSection lock_;
};
