// Fujitsu FM-7 and FM77AV titles: the title's own 6809 sound program runs on
// the FM-7's main memory with the memory-mapped I/O page at 0xFD00-0xFFFF —
// the PSG/OPN register interface, the interrupt status register, the
// FM77AV's retrace signal, initiate-ROM switch and clock switch — and two
// mailbox locations through which the program learns the requested sound
// code (0xFD58, 0xFD59-0xFD5C) and has the driver copy a song into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/fm7/fm7_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssYM2203;
class ssTimer;

class FM7Driver : public Fm7Board<FM7Driver> {
 public:
  enum Model : int { kFM7 = 0, kFM77AV = 1 };

  static constexpr uint32_t kChipClock = 1228800;
  static constexpr double kClockFast = 2000000.0;
  static constexpr double kClockSlow = 1600000.0;
  static constexpr size_t kRomSize = 8192;
  static constexpr uint64_t kSongAreaLimit = 64u << 20;
  // Timer ids.
  static constexpr int kStepTimerId = 1;
  static constexpr int kOpnTimerA = 2;
  static constexpr int kOpnTimerB = 3;
  static constexpr int kOpnRelease = 4;
  static constexpr int kRetraceTimerId = 5;
  static constexpr int kFineTimerId = 6;
  static constexpr int kS98TickId = 7;
  static constexpr double kStepPeriod = 1.0 / 491.52;
  static constexpr double kRetraceOn = 0.00051000000357;
  static constexpr double kRetraceOff = 0.014609865457749;
  // Interrupt status bits (active low).
  static constexpr uint8_t kStatusStep = 0x04;
  static constexpr uint8_t kStatusOpn = 0x08;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  Model GetModel() const { return model_; }
  double GetClock() const { return clock_; }
  uint8_t GetCommand() const { return command_; }
  uint8_t GetMode() const { return mode_; }
  uint8_t GetStatus() const { return status_; }
  uint8_t GetRegisterLatch() const { return register_latch_; }
  bool IsLineAsserted() const { return line_asserted_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssTimer* GetStepTimer() const { return step_timer_; }
  ssTimer* GetRetraceTimer() const { return retrace_timer_; }

 private:
  friend class Fm7Board<FM7Driver>;

  explicit FM7Driver(Model model);
  bool ReadOptions(ssIfDriverConfig* config);
  bool LoadItems(ssIfDriverConfig* config, const std::string& archives);
  void InitCpu();
  void MapInitiateRom(bool rom);
  void UpdateLine();
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t value);
  void Command(uint8_t command);
  void SetAddress(uint8_t reg);
  void WriteChips(uint8_t reg, uint8_t value);
  void RequestSong(uint8_t number);

  const Model model_;
  ssAY8910* psg_ = nullptr;
  ssYM2203* opn_ = nullptr;
  ssTimer* step_timer_ = nullptr;
  ssTimer* retrace_timer_ = nullptr;
  ssTimer* fine_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> rom_;
  std::unique_ptr<uint8_t[]> song_present_;
  std::unique_ptr<uint8_t[]> songs_;
  size_t song_area_ = 0;

  uint8_t mask_ = 0;
  uint8_t status_ = 0xFF;
  uint8_t command_ = 0;
  bool retrace_ = false;
  uint8_t mode_ = 0;
  uint8_t register_latch_ = 0;
  uint8_t data_latch_ = 0;
  bool line_asserted_ = false;
  uint16_t mdata_addr_ = 0x4000, mdata_size_ = 0x2000, mfile_size_ = 0x2000;
  uint32_t mdata_num_ = 64;
  uint16_t init_pc_ = 0;
  double clock_ = kClockFast;
  bool boot_writable_ = false;
};
