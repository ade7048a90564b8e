// What the Taito YM2610 mailbox boards share (the B, F2, X and dual-68000
// systems, FX-1A, Sonic Blast Man, and East Technology's Gigandes): a Z80
// with a 128 KB program paged in 16 KB banks at 0x4000-0x7FFF, a 64 KB RAM
// image indexed by Z80 address, a YM2610 (or YM2610B) at 8 MHz at
// 0xE000-0xE003, the sound-communication mailbox at 0xE200/0xE201, the bank
// register at 0xF200, a 512-byte memory view showing the ADPCM status, and
// a deferred start.
//
// Every byte the Z80 writes to 0x4000-0x7FFF and 0xE000-0xFFFF is kept in
// the RAM image at its address; reads of 0xE000-0xFFFF other than the chip
// and the mailbox give it back. A board sets the rest (its levels, its
// first command) in its own Open and FinishStart.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssIfDriverConfig;
class ssMemoryDump;
class ssYM2610;
class TaitoSoundComm;

// Page `page` (16 KB) of a Z80 program as the opcode-fetch and read memory
// of 0x4000-0x7FFF; the caller keeps the page inside its image.
void TaitoMapProgramPage(const uint8_t* program, int page);

// The arrival of a code the way most mailbox boards take it: `code` to slot
// 0 under the driver's lock; the sound program sees it at the next Update.
bool TaitoMailboxPlay(ssSoundDriver& driver, TaitoSoundComm& comm, int code);

// How a board's Z80 map differs from the B system's.
struct TaitoOpnbMap {
  // Work RAM from here to 0xDFFF (0x8000, or 0xC000 with nothing mapped
  // below it on Gigandes).
  uint16_t ram_start = 0x8000;
  // 0x8000-0xFFFF fetched from the program image (the B system's opcode
  // fetch); off: nothing is fetched there.
  bool fetch_high = true;
  // Bank register: page (data AND mask).
  uint8_t page_mask = 7;
};

class TaitoOpnbBoard : public ssBoardDriver {
 public:
  static constexpr size_t kProgramSize = 0x20000;  // eight 16 KB pages
  static constexpr uint32_t kPageSize = 0x4000;
  static constexpr size_t kRamSize = 0x10000;
  static constexpr size_t kPortCount = 256;
  static constexpr uint32_t kFmClock = 8000000;
  static constexpr uint32_t kCpuClock = 4000000;
  // "z80_clock" is held to 1 Hz .. eight times the board's clock: more would
  // run the Z80 slower than real time on a program that never idles.
  static constexpr uint32_t kMaxCpuClock = 8 * kCpuClock;
  static constexpr uint32_t kMemoryViewSize = 512;
  static constexpr int kFirstCode = 239;
  // Z80 addresses of the shared map.
  static constexpr uint16_t kChipBase = 0xE000;
  static constexpr uint16_t kCommControl = 0xE200;
  static constexpr uint16_t kCommData = 0xE201;
  static constexpr uint16_t kBankRegister = 0xF200;

  ~TaitoOpnbBoard() override;
  bool IsDeferredStart(ssIfDriverConfig*) override { return true; }
  // Arrival NMI, the slice at the board's clock, then the ADPCM status into
  // the memory view's first byte.
  void Update(double step_seconds, double sample_rate) override;
  // The YM2610's timers on the Z80's maskable interrupt (vector 0xFF),
  // released by a flag reset.
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  // The Z80's view of 0xE000-0xFFFF and of the ports (also reached by the
  // tests).
  uint8_t ReadHigh(uint16_t address);
  void WriteHigh(uint16_t address, uint8_t data);

  // State, for tests.
  const uint8_t* GetProgram() const { return program_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetAdpcmA() const { return adpcm_a_.get(); }
  const uint8_t* GetAdpcmB() const { return adpcm_b_.get(); }
  size_t GetAdpcmASize() const { return adpcm_a_size_; }
  size_t GetAdpcmBSize() const { return adpcm_b_size_; }
  bool IsAdpcmALoaded() const { return adpcm_a_loaded_; }
  bool IsAdpcmBLoaded() const { return adpcm_b_loaded_; }
  int GetPage() const { return page_; }
  ssYM2610* GetChip() const { return chip_; }
  TaitoSoundComm* GetComm() const { return comm_.get(); }
  ssMemoryDump* GetMemoryView() const { return view_.get(); }
  double GetCpuClock() const { return cpu_clock_; }

 protected:
  // `chip` is owned by the board from here on. ADPCM images of the given
  // sizes are made 0x80-filled; a size of 0 makes none.
  TaitoOpnbBoard(const TaitoOpnbMap& map, ssYM2610* chip, int32_t status_echo, size_t adpcm_a_size,
                 size_t adpcm_b_size);

  // Reads the "code" items into the program image from its start and the
  // two ADPCM regions at their offsets (names: null for a board without
  // one), noting which ADPCM regions the title lists.
  bool LoadImages(ssIfDriverConfig* config, const char* adpcm_a_region, const char* adpcm_b_region);
  // Z80 init with the hold acknowledge, the map with page 1 at 0x4000, the
  // port array, reset.
  void StartZ80();
  // The chip at 8 MHz with the ADPCM-A image and, for ADPCM-B, the ADPCM-B
  // image when the title lists one, else the ADPCM-A image again (boards
  // whose two units share one ROM).
  void InitChipSharingAdpcm();
  // Output levels and part volumes of the plain YM2610: FM and ADPCM on
  // output 0, the SSG on output 1; the FM, ADPCM-A and ADPCM-B parts.
  void SetPlainLevels(int opnb, int ssg, int fm, int adpcm_a, int adpcm_b);
  // The chip's interrupt release to this driver, then the chip and the
  // memory view into the mixer.
  void AddChips();
  // The loaded images to a real chip: each image's size when its region was
  // listed, else 0; nothing when neither was.
  void UploadLoaded();
  void SetCpuClock(double clock) { cpu_clock_ = clock; }
  // What a board adds to the write handler (called before the byte is
  // stored).
  virtual void WriteBoardAddress(uint16_t, uint8_t) {}

  ssYM2610* chip_ = nullptr;
  std::unique_ptr<ssMemoryDump> view_;
  std::unique_ptr<TaitoSoundComm> comm_;
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> adpcm_a_;
  std::unique_ptr<uint8_t[]> adpcm_b_;
  size_t adpcm_a_size_ = 0;
  size_t adpcm_b_size_ = 0;
  bool adpcm_a_loaded_ = false;
  bool adpcm_b_loaded_ = false;

 private:
  void MapPage(int page);
  static uint32_t HighRead(uint32_t address);
  static void HighWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // The board the Z80's handlers reach (one board plays at a time).
  static TaitoOpnbBoard* active_;

  TaitoOpnbMap map_;
  uint8_t ports_[kPortCount] = {};
  double cpu_clock_ = kCpuClock;
  int vector_ = 0xFF;
  int page_ = 1;
};

// A board class: its one live instance (ssCreateDriverOnce) over the shared
// board.
template <typename Driver>
class TaitoOpnbBoardOf : public TaitoOpnbBoard {
 public:
  static Driver* Instance() { return instance_; }
  ~TaitoOpnbBoardOf() override { instance_ = nullptr; }

 protected:
  using TaitoOpnbBoard::TaitoOpnbBoard;
  static inline Driver* instance_ = nullptr;
};

// The three file regions of the YM2610 rows (record initialiser).
#define TAITO_OPNB_REGIONS {{"code", "program code"}, {"adpcma", "ADPCM-A data"}, {"adpcmb", "ADPCM-B data"}}
