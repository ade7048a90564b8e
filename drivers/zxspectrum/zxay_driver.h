// ZX Spectrum (and Amstrad CPC) AY music files. For each song the driver
// builds a 64 KB Z80 memory image from the file's blocks, puts a small
// player loop at address 0 (CALL INIT, then HALT / CALL INTERRUPT forever),
// loads the registers the file gives and interrupts the Z80 fifty times a
// second. The program drives an AY-3-8912 through the Spectrum's ports
// (0xFFFD register select, 0xBFFD data, 0xFE the beeper bit) or the CPC's
// PPI (0xF4xx data latch, 0xF6xx bus control); the first port used fixes
// the machine, and the CPC runs its Z80 at 2 MHz and its AY at 1 MHz.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/board_driver.h"
#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssAY8910;
class ssDAC;
class ssTimer;
class S98Writer;

class ZxayDriver : public ssBoardDriver {
 public:
  static constexpr double kSpectrumClock = 3546900.0;
  static constexpr double kCpcClock = 2000000.0;
  static constexpr uint32_t kPsgClock = 1773450;
  static constexpr int kCpcPsgClock = 1000000;
  static constexpr size_t kFileLimit = 512 * 1024;  // the file's first 512 KB are read
  enum PortMode : uint8_t { kUndecided = 0, kSpectrum = 1, kCpc = 2 };

  SS_BOARD_FACTORY_DECL;
  static ZxayDriver* Instance() { return instance_; }

  ~ZxayDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  // Builds the song's memory and registers; false (nothing plays) for an
  // index the file has no song for.
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // Z80 ports: every read gives 0xFF; writes go to WritePort.
  static uint8_t PortRead(uint16_t port);
  static void PortWriteHandler(uint16_t port, uint8_t value);
  void WritePort(uint16_t port, uint8_t data);
  // Every AY register to 0 (the mixer to 0x38) and the beeper low.
  void Silence();

  const uint8_t* GetMemory() const { return memory_.get(); }
  size_t GetFileSize() const { return file_size_; }
  ssAY8910* GetPsg() const { return psg_; }
  double GetCpuClock() const { return cpu_clock_; }
  PortMode GetPortMode() const { return port_mode_; }
  uint8_t GetRegister() const { return ay_register_; }
  bool IsPlaying() const { return playing_; }

 private:
  ZxayDriver();
  bool ReadFile(ssIfDriverConfig* config, std::string& source);
  std::string source_;  // the file or member, as errors name it
  void NameEntry(ssIfDriverConfig* config);
  void InitCpu();
  void WriteAy(int port, int data);

  static inline ZxayDriver* instance_ = nullptr;

  ssAY8910* psg_ = nullptr;
  ssDAC* beeper_ = nullptr;
  ssTimer* frame_timer_ = nullptr;  // id 1, 50 Hz
  ssTimer* slice_timer_ = nullptr;  // id 2, two output samples
  S98Writer* s98_ = nullptr;
  double cpu_clock_ = kSpectrumClock;
  PortMode port_mode_ = kUndecided;
  uint8_t ppi_latch_ = 0;
  uint8_t ay_register_ = 0;
  bool playing_ = false;
  size_t file_size_ = 0;
  std::unique_ptr<uint8_t[]> file_;    // kFileLimit bytes
  std::unique_ptr<uint8_t[]> memory_;  // the Z80's 64 KB
};
