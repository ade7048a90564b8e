// The Sega boards from Enduro Racer and Super Hang On to After Burner, Out
// Run, Turbo Out Run, Galaxy Force and Power Drift: a Z80 at 4 MHz with a
// YM2151 and the 315-5218 PCM chip (optionally low-pass filtered). Eight
// board types, chosen by subtype, differ in the PCM area, its banking and
// how the sound code reaches the program (polled at 0xF800, or an NMI with
// the code at ports 0x40/0xC0); ports 0xF0 and 0xF1 copy program banks into
// the Z80's memory.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"
#include "drivers/sega/sega_pcm_output.h"

class ssDriverRegistry;
class ssYM2151;
class ssMemoryDump;

class SegaDriver : public ssSoundDriver {
 public:
  // Board types: 0 "other", 1 Enduro Racer (YM2151), 2 Super Hang On,
  // 3 After Burner, 4 Out Run, 5 the Out Run bootleg set, 6 Turbo Out Run,
  // 7 Galaxy Force, 8 Power Drift.
  enum Variant : int {
    kOther = 0,
    kEnduroRacer = 1,
    kSuperHangOn = 2,
    kAfterBurner = 3,
    kOutRun = 4,
    kOutRunBootleg = 5,
    kTurboOutRun = 6,
    kGalaxyForce = 7,
    kPowerDrift = 8,
  };
  static constexpr double kZ80Clock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kPcmClock = 16000000;
  static constexpr size_t kBankAreaSize = 0x40000;
  static constexpr uint16_t kCodeAddress = 0xF800;
  static constexpr int kPlayCycles = 3000;
  static constexpr int kNmiTimerId = 3;

  // The 315-5218's set-up of a board type.
  struct PcmLayout {
    size_t area;  // 0: no area and no Init
    int bank_size;
    int bank_mask;
  };
  static PcmLayout LayoutOf(int variant, int bootleg);

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  // Files the factory and the eight records under "sega" and "bootleg".
  static void Register(ssDriverRegistry& registry);
  static SegaDriver* Instance() { return instance_; }

  ~SegaDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  int GetVariant() const { return variant_; }
  int GetStopCode() const { return stop_code_; }
  const uint8_t* GetMemory() const { return memory_; }
  const uint8_t* GetBankArea() const { return bank_.get(); }
  const std::vector<uint8_t>& GetPcmArea() const { return pcm_area_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssBoardCpu& GetCpu() { return cpu_; }
  ssYM2151* GetOpm() const { return opm_.get(); }
  const SegaPcmOutput& GetPcm() const { return pcm_; }
  ssMemoryDump* GetView() const { return view_.get(); }

 private:
  explicit SegaDriver(int variant);
  void CopyBank(size_t source, size_t length, uint16_t target);
  bool PolledCode() const;

  static SegaDriver* instance_;

  const int variant_;
  ssBoardCpu cpu_;
  std::unique_ptr<ssYM2151> opm_;
  SegaPcmOutput pcm_;
  std::unique_ptr<ssMemoryDump> view_;
  std::unique_ptr<uint8_t[]> bank_;
  std::vector<uint8_t> pcm_area_;
  bool opened_ = false;
  int stop_code_ = 0;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  uint8_t memory_[0x10000] = {};
};
