// Konami WEC Le Mans 24: a Z80 at 3.579545 MHz with a YM2151 and one 007232,
// the code in a latch cell at 0xA000 that reads the same every time, and a
// multiplier of two RAM bytes read at 0x9000. The YM2151's writes may go to
// an S98 log.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ss007232;
class S98Writer;

class WecLeMansDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPcmSize = 0x40000;
  static constexpr uint16_t kLatch = 0xA000;
  static constexpr int kS98TickId = 3;

  SS_BOARD_FACTORY_DECL;
  static WecLeMansDriver* Instance() { return instance_; }

  ~WecLeMansDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  const uint8_t* GetImage() const { return image_; }
  ssYM2151* GetOpm() const { return opm_; }
  ss007232* Get007232() const { return k7232_; }
  S98Writer* GetS98() const { return s98_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }

 private:
  WecLeMansDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static WecLeMansDriver* instance_;

  ssYM2151* opm_ = nullptr;
  ss007232* k7232_ = nullptr;
  S98Writer* s98_ = nullptr;
  int vector_ = 0xFF;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
  std::unique_ptr<uint8_t[]> pcm_;
};
