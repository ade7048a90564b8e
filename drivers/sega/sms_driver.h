// SG-1000, Master System and Game Gear cartridge music: the console's Z80
// with its memory mapper, its PSG and, on the Master System, the FM unit
// (YM2413). A table keyed by the cartridge's CRC-32 names each game's sound
// initialisation and update routines (often small routines the row itself
// patches into free cartridge space); the bottom of the Z80's address space
// is replaced by a stub that asks for requests through I/O ports and calls
// them from the frame interrupt. Cartridges the table does not know are
// refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssSN76496;
class ssYM2413;
class ssTimer;
class ssMemoryDump;
class S98Writer;

// One game of a title table; a zero CRC ends the table.
struct SmsTitleEntry {
  uint32_t crc;
  uint8_t ntsc;   // 1 NTSC, 0 PAL
  uint8_t flags;  // SmsDriver flag bits below
  uint16_t stack;
  uint16_t init;    // called with the code in A
  uint16_t update;  // called once a frame
  uint8_t banks[3];  // initial slot 0-2 banks, 0xFF keeps the default
  int32_t patch_offset;  // cartridge offset of the patch, -1 none
  size_t patch_length;
  const uint8_t* patch;
};

// A cartridge fix: up to two bytes written into the image (offset 0: none).
struct SmsRomFix {
  uint32_t crc;
  int32_t offset1;
  uint32_t value1;
  int32_t offset2;
  uint32_t value2;
};

class SMSDriver : public ssBoardDriver {
 public:
  enum Variant : int { kSg1000 = 0, kMasterSystem = 1, kGameGear = 2 };
  enum Flag : uint8_t {
    kFlagFm = 0x01,
    kFlagSlot1Ram = 0x02,
    kFlagSlot2Writable = 0x04,
    kFlagBankMapper = 0x08,
    kFlagExtRam = 0x10,
  };
  static constexpr int kNtscClock = 3579540;
  static constexpr int kPalClock = 3546893;
  static constexpr double kNtscFrame = 262.0 * 228.0 / 3579545.0;
  static constexpr double kPalFrame = 0.020120133621475435;
  static constexpr size_t kBank = 0x4000;
  // The largest cartridge the mappers reach: 128 banks of 16 KB.
  static constexpr size_t kMaxCartridge = 128 * kBank;

  SS_BOARD_FACTORY_DECL;
  static SMSDriver* Instance() { return instance_; }
  // Test seam: the table searched for `variant` (null: the built-in one).
  static void SetTitles(int variant, const SmsTitleEntry* titles);
  static const SmsTitleEntry* FindTitle(int variant, uint32_t crc);
  static const SmsRomFix* FindFix(uint32_t crc);

  ~SMSDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }
  bool Command(int, void*, unsigned) override { return false; }

  void WriteSegaMapper(uint16_t address, uint8_t data);
  void WriteBankMapper(uint16_t address, uint8_t data);
  uint8_t ReadMapper(uint16_t address) const;
  uint8_t PortRead(uint8_t port);
  void PortWrite(uint8_t port, uint8_t data);

  int GetVariant() const { return variant_; }
  int GetClock() const { return clock_; }
  bool IsPlaying() const { return playing_; }
  size_t GetBankCount() const { return bank_count_; }
  uint32_t GetCrc() const { return crc_; }
  const uint8_t* GetCartridge() const { return cartridge_.get(); }
  const uint8_t* GetZ80Image() const { return z80_.get(); }
  ssSN76496* GetPsg() const { return psg_; }
  ssYM2413* GetFm() const { return fm_; }
  ssTimer* GetTimer() const { return timer_; }
  S98Writer* GetS98() const { return s98_; }
  // The byte the Z80 reads at `address` through the current map.
  uint8_t Peek(uint16_t address) const;

 private:
  explicit SMSDriver(int variant);
  bool LoadCartridge(ssIfDriverConfig* config);
  void BuildMap();
  void InstallStub();
  const uint8_t* Bank16(unsigned bank, unsigned fallback) const;
  void ShowSlot(uint16_t start, uint16_t end, const uint8_t* memory);
  void Silence();

  static uint32_t ReadMapperHandler(uint32_t address);
  static void WriteMapperHandler(uint32_t address, uint32_t value);
  static void WriteBankHandler(uint32_t address, uint32_t value);
  static uint8_t PortReadHandler(uint16_t port);
  static void PortWriteHandler(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  static inline SMSDriver* instance_ = nullptr;

  int variant_ = kSg1000;
  bool playing_ = false;
  bool recognised_ = false;
  size_t bank_count_ = 0;
  int clock_ = kNtscClock;
  int stop_code_ = -1;
  uint32_t crc_ = 0;
  SmsTitleEntry title_{};
  ssSN76496* psg_ = nullptr;
  ssYM2413* fm_ = nullptr;
  ssTimer* timer_ = nullptr;
  S98Writer* s98_ = nullptr;
  ssMemoryDump* dump_ = nullptr;
  std::unique_ptr<uint8_t[]> cartridge_;
  std::unique_ptr<uint8_t[]> z80_;
  std::unique_ptr<uint8_t[]> cart_ram_;
  std::unique_ptr<uint8_t[]> open_bus_;  // 16 KB of 0xFF: a bank the image lacks
  std::unique_ptr<uint8_t[]> sink_;      // 16 KB that writes to ROM land in
  uint8_t control_ = 0;
  uint8_t slot_[3] = {0, 1, 2};
  uint8_t code_low_ = 0;
  uint8_t code_high_ = 0;
  uint8_t status_ = 0xFF;
  uint8_t fm_detect_ = 0;
};
