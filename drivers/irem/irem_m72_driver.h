// Irem M72 sound board: a Z80 at 3.579545 MHz with a YM2151 and the port
// interface of the board's sample DAC. The board's interrupt controller puts
// a vector on the bus built from its pending sources: bit 4 clear while the
// YM2151 interrupt is pending, bit 5 clear while a sound code is pending, so
// a program in interrupt mode 0 runs RST 08h, 10h or 18h. The sample ports
// only keep the program's sample fetches working: no sample is played.
//
// Subtypes: "m72" (variant 0), whose sound image the main program copies
// from two byte-wide ROMs, and "rtype" (variant 1), whose program has a ROM
// of its own.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class S98Writer;

class IremM72Driver : public ssBoardDriver {
 public:
  enum Variant : int { kM72 = 0, kRType = 1 };

  static constexpr int kMemorySize = 0x10000;
  static constexpr int kHalfSize = 0x20000;  // each of the two program ROMs
  static constexpr int kPcmSize = 0x40000;
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  // Vector bits: clear while the source is pending.
  static constexpr uint8_t kVectorIdle = 0xFF;
  static constexpr uint8_t kVectorOpm = 0x10;
  static constexpr uint8_t kVectorCode = 0x20;

  SS_BOARD_FACTORY_DECL;
  static IremM72Driver* Instance() { return instance_; }

  ~IremM72Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's ports and acknowledge (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  int GetVariant() const { return variant_; }
  uint8_t GetVector() const { return vector_; }
  uint8_t GetStatus() const { return status_; }
  uint32_t GetSamplePointer() const { return sample_pointer_; }
  const uint8_t* GetMemory() const { return memory_; }
  uint8_t* GetPcm() { return pcm_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2151* GetOpm() const { return opm_; }
  S98Writer* GetS98() const { return s98_; }

 private:
  explicit IremM72Driver(int variant);
  bool LoadImages(ssIfDriverConfig* config, int transfer, int z80_offset, int z80_size);
  // Every change of the vector byte goes through here: the Z80's line 0 is
  // asserted while any source is pending (the byte is not 0xFF).
  void SetVector(uint8_t vector);
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);
  void SetSampleAddress(uint16_t address);

  static inline IremM72Driver* instance_ = nullptr;

  int variant_;
  ssYM2151* opm_ = nullptr;
  S98Writer* s98_ = nullptr;
  bool log_started_ = false;
  uint8_t vector_ = kVectorIdle;
  uint8_t register_latch_ = 0;
  uint8_t status_ = 0;  // bit 0 timer A, bit 1 timer B overflowed
  uint16_t sample_address_ = 0;
  uint32_t sample_pointer_ = 0;
  uint8_t memory_[kMemorySize] = {};
  uint8_t ports_[256] = {};
  uint8_t pcm_[kPcmSize] = {};
};
