// GIMIC sound modules, reached through an outside library (named by
// `c86ctl_dll`). A system holds up to eight modules, each carrying one chip.
// The modules are sorted into pools by chip kind; each emulated chip that
// asks (by chip kind and chip slot) is handed a module of its pool, the
// stream's port codes become register writes on that module, and a module's
// PLL clock follows its emulated chip.
//
// The library exports `CreateInstance` (const Guid* interface, void** out)
// -> 0 on success, and, standing in for the file version of the Windows
// library, `GetFileVersion` (uint32_t* high, uint32_t* low) -> non-zero on
// success, with high = major << 16 | minor and low = build << 16 | revision.
// Its objects are called by entry position, after the three
// reference-counting entries (0 query, 1 add, 2 release):
//   root:   3 initialise, 4 de-initialise, 5 module count,
//           6 module interface (module, const Guid*, void** out)
//   module: 5 module information (fills a record: 16-byte name first),
//           6 SSG volume (uint8_t), 8 set PLL clock (uint32_t Hz),
//           9 read PLL clock (uint32_t* out)
//   chip:   3 reset, 4 write (uint32_t address, uint8_t data; 0x100 + r for
//           the second part), 5 read (uint32_t address) -> uint8_t
#pragma once

#include <cstdint>

#include "hwout/outside_object.h"
#include "hwout/real_chip_settings.h"
#include "hwout/romeo_access.h"
#include "platform/library.h"

class ssHwClock;

class ssGimicAccess : public ssIfRomeoAccess {
 public:
  static constexpr int kMaxModules = 8;
  static constexpr uint32_t kMinimumVersion = 1030123;  // 1.3.1.23
  static constexpr hwout::Guid kRootId = {0x5C457918, 0xE66D, 0x4AC1, {0x8C, 0xB5, 0xB9, 0x1C, 0x47, 0x04, 0xDF, 0x79}};
  static constexpr hwout::Guid kModuleId = {0x175C7DA0, 0x8AA5, 0x4173, {0x96, 0xDA, 0xBB, 0x43, 0xB8, 0xEB, 0x8F, 0x17}};
  static constexpr hwout::Guid kChipId = {0xF959C007, 0x6B4D, 0x46F3, {0xBB, 0x60, 0x9B, 0x08, 0x97, 0xC7, 0xE6, 0x42}};
  static constexpr uint32_t kOpnaFallbackClock = 7987200;
  static constexpr uint32_t kOpmFallbackClock = 4000000;
  static constexpr uint32_t kOplFallbackClock = 14318180;

  enum PoolId { kPoolOpm, kPoolOpna, kPoolOpl3, kPoolOpll, kPoolSsg, kPoolCount };

  ssGimicAccess(const ssRealChipSettings& settings, ssHwClock& clock);
  ~ssGimicAccess() override;

  // gimic_access.cpp: library, modules and pools
  int Open() override;
  void Close() override;
  void ReleaseChip(int kind, int slot) override;
  int IsChipPresent(int kind, int slot) override;
  void Reset(int kind_mask) override;
  // gimic_io.cpp: writes, clocks and volume
  uint32_t Read(int) override { return 0; }
  void Write(int port_code, uint32_t value) override;
  bool SupportsClock(int clock_kind, uint32_t clock, int slot) override;
  bool SupportsOpmClock(uint32_t clock) override;
  bool SupportsOplClock(uint32_t clock) override;
  void SelectClock(int clock_kind, uint32_t clock, int slot) override;
  void SelectOpmClock(uint32_t clock, int slot) override;
  void SelectOplClock(uint32_t clock, int slot) override;
  void SetSsgVolume(int level, int slot) override;
  // The module volume for a level in half-decibel steps (0 to 127).
  static int SsgVolumeFor(int level);
  static bool FitsOpnaClock(uint32_t clock);
  static bool FitsOpmClock(uint32_t clock);
  static bool FitsOplClock(uint32_t clock);

  bool IsPresent() const { return present_ != 0; }
  int GetModuleKind(int module) const { return module >= 0 && module < kMaxModules ? modules_[module].kind : 0; }
  // The module that serves a slot of a pool, or -1.
  int GetAssignedModule(PoolId pool, int slot) const;
  int GetPoolCount(PoolId pool) const { return pools_[pool].count; }

 private:
  struct Module {
    uint8_t kind = 0;          // chip-kind bit; 0 for an empty record
    uint8_t ssg_volume = 0x1F;
    uint8_t address[2] = {0, 0};  // last address of each part
    void* module = nullptr;    // module interface
    void* chip = nullptr;      // chip interface
    uint32_t pll_clock = 0;
  };
  struct Pool {
    int list[kMaxModules];
    int slot[kMaxModules];
    int count = 0;
    int cursor = 0;
  };

  // gimic_access.cpp
  bool LoadLibrary();
  void BuildPools();
  void ClearPools();
  void ReleaseModules();
  int Claim(PoolId pool, int slot);
  int ClaimSsg(int slot);
  // gimic_io.cpp
  Module* Assigned(PoolId pool, int slot);
  void ChipWrite(Module& m, uint32_t address, uint8_t data);
  void ChipReset(Module& m);
  void SetPll(Module& m, uint32_t clock);
  void SelectListedClock(PoolId pool, int slot, uint32_t clock);
  void ReturnModule(PoolId pool, int slot);

  ssRealChipSettings settings_;
  ssHwClock& clock_;
  plat::Library library_;
  void* root_ = nullptr;
  int present_ = 0;
  Module modules_[kMaxModules];
  Pool pools_[kPoolCount];
};
