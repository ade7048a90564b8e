// Namco NA-1 and NA-2 sound: an M37710 running its program from ROM and a
// C219 that plays from the sample ROM and, once a song is asked for, from
// the shared RAM. The main processor fills the shared RAM with the sample
// banks a song needs before it posts the song; Play does both, by one of
// eleven copy schemes (the option "subtype").
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssC140;
class ssTimer;

class NamcoNA1Driver : public ssSoundDriver {
 public:
  static constexpr int kClock = 8352166;
  static constexpr int kCodeSize = 0x10000;
  static constexpr int kWorkSize = 0x10000;
  static constexpr uint32_t kSampleSize = 0x1000000;
  static constexpr uint32_t kStagingSize = 0x200000;
  static constexpr uint32_t kSharedSize = 0x80000;
  static constexpr int kPortCount = 256;
  static constexpr int kC219Rate = 43500;
  static constexpr int kTimerId = 1;
  static constexpr int kTimerLine = 14;
  static constexpr int kSchemes = 11;

  SS_BOARD_FACTORY_DECL;
  static NamcoNA1Driver* Instance() { return instance_; }

  ~NamcoNA1Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // MCU bus handlers.
  static uint32_t LowRead8(uint32_t address);
  static uint32_t LowRead16(uint32_t address);
  static void LowWrite8(uint32_t address, uint32_t value);
  static void LowWrite16(uint32_t address, uint32_t value);
  static uint32_t SharedRead8(uint32_t address);
  static uint32_t SharedRead16(uint32_t address);
  static void SharedWrite8(uint32_t address, uint32_t value);
  static void SharedWrite16(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static void InterruptTaken(int line);

  // Copies `length` bytes from sample-area offset `source` to shared-RAM
  // offset `dest`, cut where either area ends (a source outside the sample
  // area copies nothing).
  void CopyToShared(uint32_t dest, int64_t source, uint32_t length);

  int GetScheme() const { return scheme_; }
  const uint8_t* GetShared() const { return shared_.get(); }
  const uint8_t* GetSamples() const { return samples_.get(); }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssC140* GetChip() const { return c219_; }
  ssBoardCpu& GetCpu() { return cpu_; }

 private:
  NamcoNA1Driver();
  bool LoadFiles(ssIfDriverConfig* config);
  void BuildMap();
  void FirstPlay();
  void CopyForSong(uint8_t n);
  void RunSlice(int cycles);

  static inline NamcoNA1Driver* instance_ = nullptr;

  ssBoardCpu cpu_;
  int32_t* icount_ = nullptr;
  bool opened_ = false;
  ssC140* c219_ = nullptr;
  ssTimer* timer_ = nullptr;
  int scheme_ = 0;
  bool first_play_ = true;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> work_;
  std::unique_ptr<uint8_t[]> samples_;
  std::unique_ptr<uint8_t[]> shared_;
  uint8_t ports_[kPortCount] = {};
};
