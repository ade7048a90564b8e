// Sega Space Harrier sound board: the Hang On design with the YM2203 at
// 0xD000/0xD001 inside a window of work RAM (0xD002-0xD0FF stay memory),
// the YM2203's timers not reaching the Z80, and the sound code at ports
// 0x40 and 0xC0 with an NMI.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"
#include "drivers/sega/sega_pcm_output.h"

class ssDriverRegistry;
class ssYM2203;

class ShrDriver : public ssSoundDriver {
 public:
  static constexpr double kZ80Clock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;
  static constexpr uint32_t kPcmClock = 8000000;
  static constexpr size_t kPcmAreaSize = 0x10000;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static ShrDriver* Instance() { return instance_; }

  ~ShrDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // Board bus (also reached by the tests).
  static uint32_t OpnWindowRead(uint32_t address);
  static void OpnWindowWrite(uint32_t address, uint32_t value);
  static uint32_t PcmRead(uint32_t address);
  static void PcmWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  const uint8_t* GetMemory() const { return memory_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssBoardCpu& GetCpu() { return cpu_; }
  ssYM2203* GetOpn() const { return opn_.get(); }
  const SegaPcmOutput& GetPcm() const { return pcm_; }

 private:
  ShrDriver();

  static ShrDriver* instance_;

  ssBoardCpu cpu_;
  std::unique_ptr<ssYM2203> opn_;
  SegaPcmOutput pcm_;
  std::unique_ptr<uint8_t[]> pcm_area_;
  bool opened_ = false;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  uint8_t memory_[0x10000] = {};
};
