// Sega System 18 sound board: a Z80 at 8 MHz with two YM3438 (ports
// 0x80-0x83 and 0x90-0x93) and an RF5C68 whose 64 KB wave memory the Z80
// fills through a 4 KB window at 0xD000. The first 512 KB of the image area
// hold the program, the rest the sound ROM, which the Z80 reaches through
// an 8 KB bank window at 0xA000 (port 0xA0). The sound code arrives at port
// 0xC0 with an NMI; YM3438 #1's timers raise the Z80's interrupt.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssRF5C68;
class ssYM2612;

class System18Driver : public ssBoardDriver {
 public:
  static constexpr double kZ80Clock = 8000000.0;
  static constexpr uint32_t kChipClock = 8000000;
  static constexpr size_t kCodeAreaSize = 0x80000;
  static constexpr int kDefaultPcmSize = 0x200000;
  static constexpr uint32_t kBankWindow = 0xA000;
  static constexpr uint32_t kBankSize = 0x2000;
  static constexpr int kMaxPcmSize = int(256 * kBankSize);  // no bank reaches beyond
  static constexpr uint8_t kCodePort = 0xC0;

  SS_BOARD_FACTORY_DECL;
  static System18Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static void PcmRegisterWrite(uint32_t address, uint32_t value);
  static uint32_t WaveRead(uint32_t address);
  static void WaveWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  const std::vector<uint8_t>& GetImage() const { return image_; }
  const uint8_t* GetRam() const { return ram_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  // The bytes the bank window shows (8 KB).
  const uint8_t* GetBankWindow() const { return window_; }
  ssYM2612* GetOpn(int n) const { return opn_[n & 1].get(); }
  ssRF5C68* GetPcm() const { return pcm_.get(); }

 private:
  System18Driver();
  void SelectBank(uint8_t bank);

  static inline System18Driver* instance_ = nullptr;

  std::unique_ptr<ssYM2612> opn_[2];
  std::unique_ptr<ssRF5C68> pcm_;
  std::vector<uint8_t> image_;
  const uint8_t* window_ = nullptr;
  // A bank whose window runs past the image area reads the part inside it
  // and zeros after it, from this copy.
  uint8_t tail_[kBankSize] = {};
  int stop_code_ = 0;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  uint8_t ram_[0x2000] = {};
};
