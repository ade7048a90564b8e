// Mega Drive (Genesis) cartridge music with the whole game running: the
// console's 68000 executes the game's own program from the cartridge image
// and the Z80 whatever sound program the game loads into its RAM; both drive
// the YM2612 (with its DAC) and the SEGA PSG. There is no video processor:
// each title's patch set parks the game in an idle loop once it has booted,
// cuts its frame handler down to the sound update and hooks a level-1 stub
// that calls the game's sound-request routine with the code Play writes.
//
// Per-title data (subtype table, Open settings, frame-interrupt kinds, the
// timer-B list, Play deliveries, Stop actions and the patch table) are
// static tables keyed by title number in the source file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_driver.h"
#include "drivers/sega/megadrive_sound.h"

class ssDriverRegistry;

// One change a patch routine makes to the loaded image.
struct MegaDrivePatchOp {
  enum Kind : uint8_t {
    kEnd,       // ends a list
    kWords,     // `count` big-endian words from `words` at `address`
    kVector,    // the 32-bit `value` at exception vector `address`
    kWorkByte,  // the byte `value` at work-RAM address `address` (0xFF0000 on)
    // The `count` header bytes at `address` equal `text`: the list `then`
    // applies, otherwise `otherwise`.
    kIfHeader,
  };
  Kind kind = kEnd;
  uint32_t address = 0;
  uint32_t value = 0;
  const uint16_t* words = nullptr;
  size_t count = 0;
  const char* text = nullptr;
  const MegaDrivePatchOp* then = nullptr;
  const MegaDrivePatchOp* otherwise = nullptr;
};

// One title's patch set: the operations, in order (null: none).
struct MegaDrivePatchEntry {
  int title;
  const MegaDrivePatchOp* ops;
};

class MegaDriveM68kAndZ80Driver : public MegaDriveBoard {
 public:
  static constexpr int kTitles = 252;
  static constexpr int kNtscClock = 53693175;
  static constexpr int kPalClock = 53203424;
  static constexpr size_t kMainSize = 0x800000;
  static constexpr size_t kLoadSize = kMainSize + 0x200;
  static constexpr size_t kZ80RamSize = 0x2000;
  static constexpr size_t kWorkSize = 0x10000;
  static constexpr int kBootCycles = 24000000;
  static constexpr int kDefaultSubDivs = 20;
  static constexpr int kMaxSubDivs = 256;  // the Z80 at no less than about 210 kHz
  // Timer ids.
  static constexpr int kFrameTimerId = 3;
  static constexpr int kPacingTimerId = 4;
  static constexpr int kTitleTimerId = 5;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static MegaDriveM68kAndZ80Driver* GetInstance(int title);
  static MegaDriveM68kAndZ80Driver* Instance() { return instance_; }
  // Files the factory and the 251 "megadrive" records.
  static void Register(ssDriverRegistry& registry);
  // The title number of a subtype (case-sensitive, whole), 0 when none.
  static int FindTitle(const char* subtype);
  static const char* TitleName(int title);
  // The patch table: one entry per title number.
  static const MegaDrivePatchEntry* PatchTable(size_t& count);
  static void ApplyPatches(int title, uint8_t* main, uint8_t* work);
  // The load buffer into main memory: the interleaved block format (0xAA
  // 0xBB 0x06 at byte 8) or the plain image. `main` must be zero beforehand.
  static void PlaceImage(const uint8_t* buffer, size_t size, uint8_t* main);

  ~MegaDriveM68kAndZ80Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The 68000's I/O range 0xA04000-0xF0FFFF.
  static uint32_t ReadIo(uint32_t address);
  static void WriteIo(uint32_t address, uint32_t value);
  // The Z80's 0x4000-0x7FFF.
  static uint32_t Z80ReadYm(uint32_t address);
  static void Z80WriteIo(uint32_t address, uint32_t value);
  void Z80Write(uint32_t address, uint8_t value) { WriteZ80Io(address, value); }
  static uint8_t Z80PortRead(uint16_t port);
  static void Z80PortWrite(uint16_t port, uint8_t value);
  static int Z80IrqAck(int line);

  // State, for tests.
  int GetTitle() const { return title_; }
  int GetMasterClock() const { return master_; }
  int GetSubDivs() const { return sub_divs_; }
  int GetFrameRate() const { return frame_rate_; }
  bool IsExport() const { return export_ != 0; }
  bool IsPal() const { return pal_ != 0; }
  bool IsZ80Running() const { return z80_running_ != 0; }
  uint16_t GetRequestFlag() const { return request_flag_; }
  uint16_t GetRequestCode() const { return request_code_; }
  // GetBankOffset: the main-memory offset the Z80's bank window shows; -1
  // for the 0xFF page.
  uint8_t* GetMain() { return main_.get(); }
  uint8_t* GetZ80Ram() { return z80_ram_.get(); }
  uint8_t* GetWork() { return work_.get(); }
  ssBoardCpu& GetM68k() { return cpu_; }
  ssBoardCpu& GetZ80() { return z80_; }
  ssYM2612* GetFm() const { return fm_; }
  ssSN76496* GetPsg() const { return psg_; }
  ssDAC* GetDac() const { return dac_; }
  ssTimer* GetPacingTimer() const { return pacing_timer_; }
  ssTimer* GetTitleTimer() const { return title_timer_; }
  // The Update loop alone (budgets in cycles), for tests: the steps each
  // processor ran.
  void RunBudgets(int m68k_cycles, int z80_cycles, int* m68k_steps, int* z80_steps);

 private:
  explicit MegaDriveM68kAndZ80Driver(int title);
  void ApplySettings();
  void MapM68k();
  void MapZ80();
  void RaiseM68k(int level);
  void ClearM68kLevel();
  void Z80FrameInterrupt(int limit);
  void FmKeyOff();
  void ResetM68k();
  void Deliver(int code);
  uint32_t ReadIoAt(uint32_t address);
  void WriteIoAt(uint32_t address, uint32_t value);
  static bool OnlyTheM68kSees(uint32_t address);
  // The 68000's view of Z80 RAM (0xA00000-0xA01FFF, big-endian words).
  static uint32_t ReadZ80Ram8(uint32_t address);
  static uint32_t ReadZ80Ram16(uint32_t address);
  static void WriteZ80Ram8(uint32_t address, uint32_t value);
  static void WriteZ80Ram16(uint32_t address, uint32_t value);
  // RunBudgets' Z80 turns before `upto` not run yet (within the 68000's
  // call, before its running turn), in one call; CatchUpZ80: all it may
  // run now.
  void RunZ80Turns(int upto);
  void CatchUpZ80();
  void PutMain(uint32_t address, uint8_t value);
  void PutByte(uint32_t address, uint8_t value);
  void PutWord(uint32_t address, uint16_t value);

  static inline MegaDriveM68kAndZ80Driver* instance_ = nullptr;

  int title_;
  int master_ = kNtscClock;
  int frame_rate_ = 60;
  int sub_divs_ = kDefaultSubDivs;
  int export_ = 0;
  int pal_ = 0;
  bool pacing_ = true;
  ssTimer* title_timer_ = nullptr;
  ssBoardCpu z80_;
  std::unique_ptr<uint8_t[]> main_;
  std::unique_ptr<uint8_t[]> z80_ram_;
  std::unique_ptr<uint8_t[]> work_;
  uint8_t ports_[256] = {};
  uint16_t request_flag_ = 0;
  uint16_t request_code_ = 0;
  int z80_running_ = 0;
  // The turns of the running RunBudgets: the Z80's length and number, the
  // next one to run and those run, and whether the 68000's call runs.
  struct Turns {
    int z_slice = 0;
    int z_total = 0;
    int z_next = 0;
    int z_run = 0;
    bool in_m68k = false;
  } turns_;
  uint32_t video_status_ = 0;
  int vector_ = 0xFF;
};
