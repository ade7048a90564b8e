// Sega System 32 and Multi 32 sound boards, and Capcom's Slip Stream on the
// System 32 design. A Z80 at 12 MHz polls the sound code in its RAM at
// 0xE000-0xFFFF. System 32: two YM3438 (ports 0x80-0x83, 0x90-0x93) and an
// RF5C68 at 0xC000/0xD000, a 9-bit bank (ports 0xA0/0xB0) over the program
// and PCM areas. Multi 32: one YM3438 and the 315-5560 multi-PCM at
// 0xC000-0xC002, an 8-bit bank over the program area. The Z80's interrupt
// comes through the board's interrupt controller (ports 0xC0-0xD3).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"
#include "drivers/sega/sega32_interrupts.h"

class ssDriverRegistry;
class ssRF5C68;
class ssSEGAPCM2;
class ssTimer;
class ssYM2612;

class Sega32mDriver : public ssBoardDriver {
 public:
  enum Variant : int { kSystem32 = 0, kMulti32 = 1, kSlipStream = 2 };
  static constexpr double kZ80Clock = 12000000.0;
  static constexpr size_t kCodeAreaSize = 0x100000;
  static constexpr size_t kPcmAreaSize = 0x400000;
  static constexpr uint32_t kBankWindow = 0xA000;
  static constexpr uint32_t kBankSize = 0x2000;
  static constexpr int kSliceTimerId = 4;
  static constexpr int kBootCycles = 0x10000;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static Sega32mDriver* Instance() { return instance_; }

  ~Sega32mDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint32_t ChipRead(uint32_t address);
  static void ChipWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetRam() const { return ram_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  int GetBank() const { return bank_; }
  const uint8_t* GetBankWindow() const { return window_; }
  const std::vector<uint8_t>& GetCodeArea() const { return code_; }
  const std::vector<uint8_t>& GetPcmArea() const { return pcm_area_; }
  const Sega32Interrupts& GetInterrupts() const { return irq_; }
  ssYM2612* GetOpn(int n) const { return opn_[n & 1].get(); }
  ssRF5C68* GetRf5c68() const { return rf5c68_.get(); }
  ssSEGAPCM2* GetMultiPcm() const { return multipcm_.get(); }

 private:
  explicit Sega32mDriver(int variant);
  void WritePort(uint8_t port, uint8_t value);
  void MoveSystem32Window();
  // Maps the window at area + offset; a window past the area's end shows
  // what is left of it, then zeros.
  void MapWindow(const uint8_t* area, size_t area_size, size_t offset);
  void UpdateLine();
  void PutRam(int address, uint8_t value);

  static inline Sega32mDriver* instance_ = nullptr;

  int variant_;
  std::unique_ptr<ssYM2612> opn_[2];
  std::unique_ptr<ssRF5C68> rf5c68_;
  std::unique_ptr<ssSEGAPCM2> multipcm_;
  std::unique_ptr<ssTimer> slice_timer_;
  std::vector<uint8_t> code_;
  std::vector<uint8_t> pcm_area_;
  size_t code_size_ = 0;
  const uint8_t* window_ = nullptr;
  uint8_t tail_[kBankSize] = {};
  Sega32Interrupts irq_;
  int bank_ = 0;
  int code_addr_ = 0xE000;
  int enable_addr_ = 0;
  int third_addr_ = 0;
  int stop_code_ = 0;
  uint8_t ports_[256] = {};
  uint8_t ram_[0x2000] = {};
};
