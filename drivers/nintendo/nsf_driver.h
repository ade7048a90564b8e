// NES and Game Boy music: NSF images (subtypes "nsf" and "nez" of the family
// "nes") through the chip class ssNESAPU, GBS and GBR images (subtype "gbs"
// of the family "gb") through ssDMG. Both chips run the process-wide NES and
// Game Boy music engine, whose processor runs inside the chip's render: the
// driver only loads the image, creates the one chip with its options and
// mixing levels, names the title of a file opened directly and turns sound
// codes into song starts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/sound_driver.h"

class ssDriverRegistry;
class ssDriverConfig;
class ssNESAPU;
class ssDMG;
class ssTimer;

class NSFDriver : public ssSoundDriver {
 public:
  static constexpr uint32_t kImageCapacity = 0x100000;
  static constexpr double kTimerPeriod = 1.0 / 120.0;
  static constexpr int kDefaultMix = 256;
  // The NES side's mixing levels are held to 0..kMaxMix (a level outside is
  // brought in, with a line in the warnings): 0 silences a device, and at
  // four times the default every device's arithmetic stays in its range.
  static constexpr int kMaxMix = 1024;
  enum Variant : int { kNsf = 1, kNez = 2, kGbs = 3 };

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  // Files the factory under "nes" and "gb" with the three records.
  static void Register(ssDriverRegistry& registry);
  static NSFDriver* Instance() { return instance_; }

  ~NSFDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double, double) override {}
  void OnTimer(int) override {}
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // The title of a file opened directly from the image's three texts (each
  // of at most 32 bytes, taken to its first zero byte), or `prefix` and the
  // file's base name when all three are empty.
  static std::string TitleFromTexts(const uint8_t* image, uint32_t size, const int offsets[3],
                                    const std::string& prefix, const std::string& path);

  // State, for tests.
  int GetVariant() const { return variant_; }
  uint32_t GetImageSize() const { return image_size_; }
  const uint8_t* GetImage() const { return image_.get(); }
  ssNESAPU* GetNesChip() const { return nes_; }
  ssDMG* GetGbChip() const { return dmg_; }

 private:
  explicit NSFDriver(int variant);
  bool LoadImage(ssIfDriverConfig* config);
  bool LoadNezFile(const std::string& path);
  bool LoadRawFile(const std::string& path);
  bool LoadFromArchives(ssDriverConfig* entry);
  bool OpenNes(ssIfDriverConfig* config);
  bool OpenGb(ssIfDriverConfig* config);
  void NameFile(ssDriverConfig* entry);

  static inline NSFDriver* instance_ = nullptr;

  ssNESAPU* nes_ = nullptr;
  ssDMG* dmg_ = nullptr;
  ssTimer* timer_ = nullptr;
  int variant_ = 0;
  uint32_t image_size_ = kImageCapacity;
  // The member or file the image came from, as errors name it.
  std::string source_;
  std::unique_ptr<uint8_t[]> image_;
};
