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

#include "drivers/sega/sega_opm_board.h"

class ssDriverRegistry;
class ssMemoryDump;

class SegaDriver : public SegaOpmBoard {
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
  static constexpr size_t kBankAreaSize = 0x40000;
  static constexpr uint16_t kCodeAddress = 0xF800;
  static constexpr int kPlayCycles = 3000;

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
  bool Play(int code) override;
  bool Stop() override;

  // State, for tests.
  int GetVariant() const { return variant_; }
  int GetStopCode() const { return stop_code_; }
  const uint8_t* GetBankArea() const { return bank_.get(); }
  ssMemoryDump* GetView() const { return view_.get(); }

 protected:
  void MapMemory() override;
  void WriteBoardPort(uint8_t port, uint8_t value) override;

 private:
  explicit SegaDriver(int variant);
  void CopyBank(size_t source, size_t length, uint16_t target);
  bool PolledCode() const;

  static inline SegaDriver* instance_ = nullptr;

  const int variant_;
  std::unique_ptr<ssMemoryDump> view_;
  std::unique_ptr<uint8_t[]> bank_;
  int stop_code_ = 0;
};
