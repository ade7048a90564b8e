// Konami Contra and Tokusyu Butai Jackal: a 6809 at 2 MHz with a YM2151 at
// 3.582071 MHz whose interrupt reaches no line. Contra takes its code at
// 0x0000 with the IRQ asserted for 20000 cycles; Jackal's code is written
// into its RAM at 0x7C06 with a flag at 0x7C07, and two RAM writes of its
// start-up are answered the way its main processor answers them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class S98Writer;
class ssDriverRegistry;
class ssYM2151;

class ContraDriver : public ssBoardDriver {
 public:
  enum Variant : int { kContra = 1, kJackal = 2 };

  static constexpr double kCpuClock = 2000000.0;
  static constexpr uint32_t kOpmClock = 3582071;
  static constexpr int kBootCycles = 400000;
  static constexpr int kPlayCycles = 20000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint16_t kContraCodeCell = 0x0000;
  static constexpr uint16_t kJackalCodeCell = 0x7C06;
  static constexpr uint16_t kJackalCodeFlag = 0x7C07;
  static constexpr int kS98TickId = 3;

  SS_BOARD_FACTORY_DECL;
  static ContraDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  ssYM2151* GetOpm() const { return opm_; }
  int GetHandshake() const { return handshake_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  int GetRememberedLine(int line) const { return cpu_.GetRememberedLine(line); }

 private:
  explicit ContraDriver(int variant);
  void Write(uint16_t a, uint8_t v);
  // Jackal's start-up handshake, after the write of v to a.
  void StepHandshake(uint16_t a, uint8_t v);

  static inline ContraDriver* instance_ = nullptr;

  const int variant_;
  ssYM2151* opm_ = nullptr;
  S98Writer* s98_ = nullptr;
  int handshake_ = 0;
  uint8_t image_[kImageSize] = {};
};
