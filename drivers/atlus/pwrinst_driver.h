// Atlus Power Instinct sound boards: a Z80 with a YM2203 and two MSM6295
// whose phrase tables are banked in groups of 32 phrases. Power Instinct
// (variant 1) leaves the code in a RAM cell the program polls; Power
// Instinct 2 (variant 2) hands it over on I/O ports 0x70 (low byte) and 0x60
// (high byte) with an NMI, and adds a 16 KB data window banked from the code
// image. The YM2203's timer interrupt drives the program (FM interrupt relay).
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;
class ssMSM6295;

class PowerInstinctDriver : public ssBoardDriver {
 public:
  enum Variant : int { kPwrInst1 = 1, kPwrInst2 = 2 };
  static constexpr int kCodeSize = 0x40000;
  static constexpr int kRamSize = 0x10000;
  static constexpr int kWindowSize = 0x4000;
  static constexpr int kPcmSize = 0x400000;
  static constexpr uint16_t kLatchAddress = 0xE000;  // variant 1
  static constexpr uint8_t kLatchLowPort = 0x70;     // variant 2
  static constexpr uint8_t kLatchHighPort = 0x60;

  // What the variants differ in besides their maps.
  struct Board {
    double cpu_clock;
    uint32_t opn_clock;
    uint32_t oki_rate;
    uint32_t bank_modulus;
    const char* title;
  };

  SS_BOARD_FACTORY_DECL;
  static PowerInstinctDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  const Board& GetBoard() const;
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetWindow() const { return window_; }
  const uint8_t* GetPorts() const { return ports_; }
  const uint8_t* GetPcm(int chip) const { return chip == 0 ? pcm1_ : pcm2_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssMSM6295* GetOki(int chip) const { return chip == 0 ? oki1_ : oki2_; }

 private:
  explicit PowerInstinctDriver(int variant);
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);
  void SetPhraseBank(uint8_t port, uint8_t value);

  static inline PowerInstinctDriver* instance_ = nullptr;

  int variant_;
  ssYM2203* opn_ = nullptr;
  ssMSM6295* oki1_ = nullptr;
  ssMSM6295* oki2_ = nullptr;
  int vector_ = 0xFF;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t window_[kWindowSize] = {};
  uint8_t ports_[256] = {};
  uint8_t pcm1_[kPcmSize] = {};
  uint8_t pcm2_[kPcmSize] = {};
};
