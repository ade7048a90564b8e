// The later Sega UFO Catcher cabinets: a Z80 at 8 MHz with a YM3438 (and, on
// UFO Catcher 21, a uPD7759 with its sample ROM). The game's sound routines
// sit at 0x4000 (the interrupt routine) and 0x4003 (initialisation); the
// driver lays its own reset and interrupt routines over the program's first
// bytes. The reset routine polls port 0x02 for a request, reads the code
// from port 0x03 and hands it to the game at 0xF009 as code + 0x80. The
// YM3438's timers raise the Z80's interrupt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2612;
class ssuPD7759;

class SegaUfoCatcherDriver : public ssBoardDriver {
 public:
  static constexpr double kZ80Clock = 8000000.0;
  static constexpr uint32_t kOpnClock = 8000000;
  static constexpr uint32_t kPcmClock = 640000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kRamSize = 0x2000;
  static constexpr size_t kSampleSize = 0x40000;
  static constexpr uint8_t kRequestPort = 0x02;
  static constexpr uint8_t kCodePort = 0x03;
  static constexpr int kStopCode = 0x7F;

  SS_BOARD_FACTORY_DECL;
  static SegaUfoCatcherDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  int GetVariant() const { return variant_; }
  const std::vector<uint8_t>& GetImage() const { return image_; }
  const uint8_t* GetRam() const { return ram_; }
  const std::vector<uint8_t>& GetSamples() const { return samples_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssYM2612* GetOpn() const { return opn_.get(); }
  ssuPD7759* GetPcm() const { return pcm_.get(); }

 private:
  explicit SegaUfoCatcherDriver(int variant);
  void InstallResidentProgram();
  uint8_t ReadRequest();

  static inline SegaUfoCatcherDriver* instance_ = nullptr;

  const int variant_;
  std::unique_ptr<ssYM2612> opn_;
  std::unique_ptr<ssuPD7759> pcm_;
  std::vector<uint8_t> image_;
  std::vector<uint8_t> samples_;
  int stop_code_ = kStopCode;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  uint8_t ram_[kRamSize] = {};
};
