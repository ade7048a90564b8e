// Mega Drive (Genesis) music with only the sound processor running: the
// game's Z80 program is copied out of the cartridge image into the Z80's
// 8 KB of sound RAM, and requests are written straight into that RAM where
// the 68000 game program would have left them. The Z80 sees the YM2612 (with
// its DAC), the SEGA PSG, the 32 KB bank window into the cartridge and the
// frame interrupt.
//
// Variants 0-2 are generic: where the program and its data sit and where
// requests go are title options. The other variants are per-title recipes
// (megadrive_z80_recipes.cpp): how the program is placed, the boot run, how a
// request is handed over and how Stop is done.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_driver.h"
#include "drivers/sega/megadrive_sound.h"

class ssDriverRegistry;
struct MdZ80BankSongTable;

class MegaDriveZ80Driver : public MegaDriveBoard {
 public:
  static constexpr int kVariants = 64;
  static constexpr int kMasterClock = 53693175;
  static constexpr size_t kCartSize = 0x200000;
  static constexpr size_t kLoadSize = kCartSize + 0x200;
  static constexpr size_t kZ80Size = 0x10000;
  static constexpr size_t kSoundRam = 0x2000;
  static constexpr int kBootCycles = 20000000;
  static constexpr int kFrameTimerId = 3;
  static constexpr int kPacingTimerId = 4;
  static constexpr double kFramePeriod = 0.016625220282;
  static constexpr double kLinePeriod = 6.36981624354e-5;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static MegaDriveZ80Driver* Instance() { return instance_; }
  // Files the factory and the 63 "megadrive" records (after the 68000 player).
  static void Register(ssDriverRegistry& registry);
  // The variant number of a subtype (case-sensitive, whole), -1 when none.
  static int FindVariant(const char* subtype);
  // The load buffer into the 2 MB cartridge: the interleaved block format
  // (0xAA 0xBB 0x06 at byte 8) or the plain image. `cart` must be zero.
  static void PlaceImage(const uint8_t* buffer, size_t size, uint8_t* cart);

  ~MegaDriveZ80Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Handlers of the Z80's 0x4000-0x7FFF and its interrupt acknowledge.
  static uint32_t ReadYm(uint32_t address);
  static void WriteIo(uint32_t address, uint32_t value);
  static int IrqAck(int line);
  // Variant 16's read of 0x1C08: a pending load request unpacks its song
  // data to 0x1000 first.
  static uint32_t ReadRequest(uint32_t address);
  // Variants 18-23's write of 0x0003: a 0 (the command taken) ends the run.
  static void WriteCommand(uint32_t address, uint32_t value);

  // State, for tests.
  int GetVariant() const { return variant_; }
  int GetStopCode() const { return stop_code_; }
  uint8_t* GetCart() { return cart_.get(); }
  uint8_t* GetZ80() { return z80_mem_.get(); }
  // GetBankOffset: the cartridge offset the bank window shows; -1 for the
  // 0xFF page, -2 for the Z80 image it starts on.
  bool IsLineAsserted() const { return irq_asserted_ != 0; }
  int GetPendingLoad() const { return pending_load_; }
  int GetKoeiTitle() const { return koei_title_; }
  int GetInitialCode() const { return initial_code_; }

 private:
  explicit MegaDriveZ80Driver(int variant);
  void PlaceGeneric(int topaddr, const int* data, const int* size);
  void MapZ80();
  void PutZ80(int address, int value);

  // Per-title recipes (megadrive_z80_recipes.cpp).
  friend void mdz80_send_command_sequence(MegaDriveZ80Driver& driver, int code);
  // Places variant 3-63's program; returns its default stop code.
  int PrepareRecipe(ssIfDriverConfig* config);
  void ApplyHeaderPatch();
  void BootRun();
  void PlayRecipe(int code);
  // Variants with a stop action of their own take it and return true.
  bool StopRecipe();
  void CopyRom(uint32_t rom, uint32_t z80, uint32_t length);
  void Mailbox(const uint8_t* bytes, size_t count);
  void PlayKoei(int code);
  void PlayBankSong(const MdZ80BankSongTable& table, int c);
  void PlayYuuyuu(int c);
  void PlaySoukoban(int c);
  void PlayVixen(int c);
  void PlayDaviscup(int c);

  static inline MegaDriveZ80Driver* instance_ = nullptr;

  int variant_;
  std::unique_ptr<uint8_t[]> cart_;
  std::unique_ptr<uint8_t[]> z80_mem_;
  int irq_asserted_ = 0;
  int reqaddr_ = 0;
  int trigadr_ = -1;
  int trigvalue_ = -1;
  int trigsubadr_ = -1;
  int trigsubval_ = -1;
  int subreqaddr_ = -1;
  int reqz80reset_ = -1;
  int timeradr_ = -1;
  int timervalue_ = -1;
  int stop_code_ = 0;
  int initial_code_ = 0;
  int last_high_ = -1;
  int pending_load_ = 0x80;
  int koei_title_ = -1;
};
