// Dynax mahjong, hanafuda and quiz boards with one Z80 that runs both the
// game and its sound, a YM2413 and on most boards an MSM6295 and a YM2149 or
// YMZ284. There is no sound processor and no latch: the driver runs the
// game's own program with a 32-byte player stub written over the reset
// address, a list of the game's routines made to return at once, and the
// first byte of the game's sound-request routine switched between RET and
// CALL. Play resets the Z80 with the code in the stub, which calls the
// request routine once and idles; the game's own interrupt routine, raised
// 60 times a second, runs its sound sequencer.
//
// The 21 boards differ only in data (ports, PSG, interrupt vector, request
// entry, patches, bank ports, post-boot bytes): one row each in the board
// table of the source file.
//
// Samples: the MSM6295 reads a 256 KB window that holds sample-area bank 0
// after Open and the bank of each sample-bank write after it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssMSM6295;
class ssTimer;
class ssYM2413;

struct DynaxOpllBoard;

class DynaxOpllDriver : public ssBoardDriver {
 public:
  enum Variant : int {
    kHanakanz = 0,
    kHkagerou = 1,
    kHginga = 2,
    kMjmyster = 5,
    kJongtei = 9,
    kMjflove = 10,
    kHparadis = 12,
    kMjreach1 = 18,
    kVariants = 21,
  };
  static constexpr int kCpuClock = 8000000;
  static constexpr size_t kProgramSize = 0x100000;
  static constexpr size_t kRamSize = 0x10000;
  static constexpr size_t kSampleAreaSize = 0x200000;
  static constexpr size_t kSampleWindowSize = 0x40000;
  static constexpr uint16_t kStubAddress = 0x0000;
  static constexpr uint16_t kStack = 0x6FFF;
  static constexpr uint8_t kStopCode = 0x40;
  static constexpr uint8_t kRet = 0xC9;
  static constexpr uint8_t kCall = 0xCD;

  SS_BOARD_FACTORY_DECL;
  static DynaxOpllDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's port handlers and its interrupt acknowledge.
  static uint8_t PortReadHandler(uint16_t port);
  static void PortWriteHandler(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetSampleWindow() const { return window_.get(); }
  uint8_t GetPortLatch(uint8_t port) const { return latch_[port]; }
  uint8_t GetRomBank() const { return rom_bank_; }
  // ROM-bank selections that re-mapped 0x8000-0xFFFF since Open.
  int GetRomBankMaps() const { return rom_bank_maps_; }
  ssYM2413* GetOpll() const { return opll_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssMSM6295* GetMsm() const { return msm_; }
  bool HasMsm() const;

 private:
  explicit DynaxOpllDriver(int variant);
  const DynaxOpllBoard& Board() const;
  void WriteStub();
  void PatchProgram();
  void MapRomBank(int bank);
  void SelectRomBank(uint8_t value, int bank);
  void SelectSampleBank(int bank);
  void EndRequest();
  uint8_t ReadPort(uint16_t port) const;
  void WritePortDecoded(uint16_t port, uint8_t value);
  void WritePort(uint8_t p, uint8_t value);
  void WritePortWide(uint16_t port, uint8_t value);

  static inline DynaxOpllDriver* instance_ = nullptr;

  int variant_;
  ssAY8910* psg_ = nullptr;
  ssYM2413* opll_ = nullptr;
  ssMSM6295* msm_ = nullptr;
  ssTimer* frame_timer_ = nullptr;
  uint8_t opll_address_ = 0xA0;
  uint8_t opll_data_ = 0xA1;
  uint8_t psg_address_ = 0x00;
  uint8_t psg_data_ = 0x00;
  uint8_t msm_port_ = 0xC0;
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> samples_;
  std::unique_ptr<uint8_t[]> window_;
  uint8_t latch_[256] = {};
  uint8_t rom_bank_ = 0xFF;
  int rom_bank_maps_ = 0;
  uint8_t vector_ = 0xFF;
  uint16_t stub_ = kStubAddress;
  uint16_t request_ = 0;
};
