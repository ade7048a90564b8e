// Sega System 16A sound board: a Z80 at 4 MHz running the sound program with
// a YM2151, and an 8039 (the board's uPD7751) playing ADPCM samples from the
// sample ROM through an 8-bit DAC. The Z80 drives the 8039 through the
// YM2151's output port (register 0x1B: reset and interrupt) and its port
// 0x80 (the sample-ROM bank and a 3-bit command); the 8039 builds the rest
// of the sample address from four expander nibbles.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssDAC;
class ssTimer;
class S98Writer;

class SegaS16ADriver : public ssSoundDriver {
 public:
  static constexpr double kZ80Clock = 4000000.0;
  static constexpr double kSubCycles = 400000.0;  // 8039 machine cycles per second
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr int kDefaultPcmSize = 0x20000;
  static constexpr int kMaxPcmSize = 0x20000;  // what the sample address reaches
  static constexpr double kSlicePeriod = 1.0 / 5500.0;
  static constexpr int kSliceTimerId = 3;
  static constexpr int kPlayCycles = 3000;
  static constexpr uint32_t kSubProgramSize = 0x400;

  SS_BOARD_FACTORY_DECL;
  static SegaS16ADriver* Instance() { return instance_; }

  ~SegaS16ADriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board buses (also reached by the tests).
  static uint8_t Z80PortRead(uint16_t port);
  static void Z80PortWrite(uint16_t port, uint8_t value);
  static uint8_t SubPortRead(uint16_t port);
  static void SubPortWrite(uint16_t port, uint8_t value);
  // The YM2151's output port (register 0x1B).
  static void OpmPortWrite(uint8_t data, uint8_t reg);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  bool HasSub() const { return has_sub_; }
  bool IsSubHeld() const { return sub_held_; }
  uint32_t GetSampleAddress() const { return sample_address_; }
  int GetSubCommand() const { return sub_command_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  size_t GetPcmSize() const { return pcm_.size(); }
  // The sample-ROM byte the 8039 reads at `address` (0 outside the area).
  uint8_t SampleByte(uint32_t address) const { return address < pcm_.size() ? pcm_[address] : 0; }
  // The bytes the 8039 sent to the DAC, oldest first (the last kDacLog).
  static constexpr size_t kDacLog = 64;
  std::vector<uint8_t> DacLog() const;
  uint64_t GetDacWrites() const { return dac_writes_; }
  uint64_t GetSubResets() const { return sub_resets_; }
  ssBoardCpu& GetZ80() { return z80_; }
  ssBoardCpu& GetSub() { return sub_; }
  ssYM2151* GetOpm() const { return opm_.get(); }
  ssDAC* GetDac() const { return dac_.get(); }
  S98Writer* GetS98() const { return s98_.get(); }
  const uint8_t* GetMemory() const { return memory_; }

 private:
  SegaS16ADriver();
  void WriteControl(uint8_t value);
  void WriteOutputPort(uint8_t value);
  uint8_t ReadSub(uint16_t port) const;
  void WriteSub(uint16_t port, uint8_t value);

  static inline SegaS16ADriver* instance_ = nullptr;

  ssBoardCpu z80_;
  ssBoardCpu sub_;
  std::unique_ptr<ssYM2151> opm_;
  std::unique_ptr<ssDAC> dac_;
  std::unique_ptr<ssTimer> slice_timer_;
  std::unique_ptr<S98Writer> s98_;
  std::vector<uint8_t> pcm_;
  bool opened_ = false;
  bool has_sub_ = false;
  bool sub_held_ = false;
  uint32_t sample_address_ = 0;
  int sub_command_ = 0;
  int vector_ = 0xFF;
  uint64_t dac_writes_ = 0;
  uint64_t sub_resets_ = 0;
  uint8_t dac_log_[kDacLog] = {};
  uint8_t ports_[256] = {};
  uint8_t memory_[0x10000] = {};
  uint8_t sub_program_[kSubProgramSize] = {};
};
