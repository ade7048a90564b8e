// Konami MSX games played from their own ROM: the ROM image (the "code"
// items) sits in a 512 KB buffer, a small boot program in page 0 of a 64 KB
// RAM calls the game's init routine, then its sound-code routine with the
// code in A, and idles with interrupts on while the 60 Hz interrupt calls
// the game's interrupt routine. A Z80 at 3,579,545 Hz, the AY-3-8910 PSG
// and, by subtype, the SCC ("scc"), the SCC+ ("scc+") or nothing more
// ("konami_psg"). Where the routines live is the title's setting (init_adr,
// cmd_adr, irq_adr, the window mapadr-0xBFFF at ROM offset mapofs), and
// `sub_type` picks one of four memory layouts with a few game patches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_driver.h"
#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssAY8910;
class ss051649;
class ssTimer;
class ssMemoryDump;

class SccDriver : public ssBoardDriver {
 public:
  enum Variant : int { kScc = 1, kSccPlus = 2, kPsgOnly = 3 };

  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr uint32_t kRamSize = 0x10000;
  static constexpr uint32_t kRomSize = 0x80000;
  static constexpr uint32_t kBankSize = 0x2000;
  static constexpr int kFrameTimerId = 1;
  static constexpr int kSliceTimerId = 2;
  static constexpr int kStartCycles = 10000;
  static constexpr int kStopCycles = 50000;
  static constexpr uint16_t kViewAt = 0xE200;
  static constexpr uint32_t kViewSize = 512;

  SS_BOARD_FACTORY_DECL;
  static SccDriver* GetInstance() { return instance_; }

  ~SccDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // Functions given to the Z80.
  static void WriteMemory(uint32_t address, uint32_t value);
  static uint8_t ReadPort(uint16_t port);
  static void WritePort(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetRom() const { return rom_.get(); }
  uint8_t GetPortLatch(uint8_t port) const { return ports_[port]; }
  ssAY8910* GetPsg() const { return psg_; }
  ss051649* GetScc() const { return scc_; }
  ssTimer* GetFrameTimer() const { return frame_timer_; }

 private:
  explicit SccDriver(int variant);
  bool LoadCode(ssIfDriverConfig* config);
  void MapLayout();
  void MapWindow();
  void WriteBoot();
  void PatchGame();
  void CopyRom(uint8_t* to, size_t from, size_t length);
  void WritePsg(uint8_t reg, uint8_t value);
  void SetRegister(int n, int value);

  static inline SccDriver* instance_ = nullptr;

  int variant_;
  ssAY8910* psg_ = nullptr;
  ss051649* scc_ = nullptr;
  ssTimer* frame_timer_ = nullptr;
  ssTimer* slice_timer_ = nullptr;
  ssMemoryDump* memory_view_ = nullptr;
  int mapadr_ = 0x6000;
  int mapofs_ = 0x10000;
  int init_adr_ = 0;
  int cmd_adr_ = 0x6000;
  int irq_adr_ = 0x6422;
  int force_tone_ = 0;
  int sub_type_ = 0;
  uint8_t bank_a000_ = 0xFF;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> rom_;
  uint8_t ports_[256] = {};
};
