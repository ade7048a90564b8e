// Konami 053260 boards under a Z80 at 6 MHz: "053260" (Parodius, Trigon and
// the other games with a YM2151, the places of RAM and chips in the map set
// by options) and "glfgreat" (Golfing Greats, the 053260 alone). Play hands
// the code to the 053260's host port; a write of the program to its NMI
// request address arms an NMI delivered at the start of the next Update.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"
#include "sound/chips/lowpass.h"

class ssDriverRegistry;
class ss053260;
class ssTimer;
class ssYM2151;

class ParodiusDriver : public ssKonamiBoard<ParodiusDriver> {
 public:
  enum Variant { kOptionMap = 0, kGolfingGreats };
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kChipClock = 3579545;
  static constexpr int kBootCycles = 40000000;
  static constexpr int kNmiDelayCycles = 100;
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kGolfPcmSize = 0x100000;
  static constexpr int kTimerId = 3;

  // Where variant 0 places its RAM and chips (options of the same names).
  struct MapSettings {
    uint32_t ram_addr = 0xF000;
    uint32_t ram_size = 2048;
    uint32_t opm_addr = 0xF800;
    uint32_t opm_mirror = 0;
    uint32_t pcm_addr = 0xFC00;
    uint32_t irq_addr = 0xFA00;
    uint32_t bank_addr = 0;
  };

  SS_BOARD_FACTORY_DECL;
  static ParodiusDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // One handler per kind of range: where option-placed ranges overlap, the
  // CPU environment's order of ranges picks the handler.
  static uint32_t OpmRead(uint32_t address);
  static void OpmWrite(uint32_t address, uint32_t value);
  static uint32_t PcmRead(uint32_t address);
  static void PcmWrite(uint32_t address, uint32_t value);
  static void NmiRequest(uint32_t address, uint32_t value);
  static void BankWrite(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const MapSettings& GetMap() const { return map_; }
  size_t GetPcmSize() const { return pcm_size_; }
  ss053260* GetPcm() const { return pcm_chip_; }
  ssYM2151* GetOpm() const { return opm_; }
  bool IsNmiPending() const { return nmi_pending_ != 0; }
  uint64_t GetElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit ParodiusDriver(int variant);
  void MapOptionBoard();
  void MapGolfingGreats();
  uint8_t ReadPcm(uint16_t a);

  static inline ParodiusDriver* instance_ = nullptr;

  int variant_;
  MapSettings map_;
  int stop_code_ = 0;
  ssYM2151* opm_ = nullptr;
  ss053260* pcm_chip_ = nullptr;
  ssLowPassFilter filter_;
  ssTimer* timer_ = nullptr;
  uint8_t nmi_pending_ = 0;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> pcm_;
  size_t pcm_size_ = 0;
};
