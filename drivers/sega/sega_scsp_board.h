// What the Sega Model 2A and Model 3 sound boards share: a 68000 running the
// sound program from a ROM stored with the bytes of each word exchanged, one
// or two SCSPs (YMF292) whose registers the 68000 reaches at 0x100000 and
// 0x300000, sample ROMs seen through 64 KB-paged windows with a bank bit, an
// interrupt line driven by the SCSP, and the game's codes arriving as bytes
// at SCSP #0's MIDI input. Each board gives its memory map, its code bytes
// and its clock.
//
// The sound RAM is a big-endian byte array, as the 68000's bus keeps it; the
// SCSPs are told so, so that a sample the program writes is heard as written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssSCSP;

class SegaScspBoard : public ssBoardDriver {
 public:
  static constexpr uint32_t kPageSize = 0x10000;      // the 68000 map's page
  static constexpr size_t kAreaSize = 0x100000;       // program or board area
  static constexpr uint32_t kRomOffset = 0x80000;     // the program ROM in it
  static constexpr size_t kSoundRamSize = 0x80000;    // each SCSP's RAM
  static constexpr int kDefaultPcmSize = 0x800000;
  // What a window can reach: the 68000's whole 24-bit space.
  static constexpr size_t kPcmLimit = 0x1000000;
  static constexpr uint32_t kScspBase[2] = {0x100000, 0x300000};
  static constexpr uint32_t kScspSpan = 0x1000;
  static constexpr uint32_t kBankBase = 0x400000;
  static constexpr uint32_t kBankEnd = 0x40FFFF;
  static constexpr uint8_t kStopByte = 0xFF;
  static constexpr uint64_t kBootCycles = 20000000;

  ~SegaScspBoard() override;
  bool Stop() override;

  // ---- The SCSP register handlers (also reached by the tests) --------------
  // N is the SCSP (0 at 0x100000, 1 at 0x300000); the address goes to the
  // chip unchanged.
  template <int N>
  static uint32_t ReadScspByte(uint32_t address);
  template <int N>
  static uint32_t ReadScspWord(uint32_t address);
  template <int N>
  static void WriteScspByte(uint32_t address, uint32_t value);
  template <int N>
  static void WriteScspWord(uint32_t address, uint32_t value);
  // The bank latch at 0x400000-0x40FFFF: only 0x400000 and 0x400001 act, and
  // only with a PCM area above 8 MB.
  static void WriteBank(uint32_t address, uint32_t value);
  // The SCSP's interrupt line: level 1-7 raised, 0 cleared, below 0 as the
  // board says.
  static void OnScspInterrupt(int level);

  // ---- State, for tests ------------------------------------------------------
  const std::vector<uint8_t>& GetPcm() const { return pcm_; }
  int GetPcmSize() const { return pcm_size_; }
  int GetInterruptLevel() const { return interrupt_level_; }
  ssSCSP* GetScsp(int n) const { return scsp_[n & 1].get(); }

 protected:
  // `clock`: the 68000's; `negative_clears`: a negative interrupt level
  // clears the remembered line (else it is ignored); `chips`: 1 or 2 SCSPs.
  SegaScspBoard(double clock, bool negative_clears, int chips);

  // Options pcm_size and the PCM area it asks for, zero-filled: at most
  // kPcmLimit bytes, rounded up to whole pages so that every mapped page
  // lies inside it.
  void AllocatePcm(ssIfDriverConfig* config);
  // Exchanges the two bytes of every 16-bit word (the ROM images' order).
  static void ExchangeBytes(std::vector<uint8_t>& area);
  // The 68000 on a 24-bit big-endian bus (map set up by the caller).
  void InitCpu();
  // The 68000's start once its map is set up: its vectors copied from the
  // program ROM to the RAM, then the frame's StartCpu.
  void ResetCpu(uint8_t* ram, const uint8_t* rom);
  // Points the window [start, end] at the PCM area from `from`, page by
  // page; pages that would lie past the PCM area read 0.
  void MapPcmWindow(uint32_t start, uint32_t end, size_t from) const;
  // SCSP n on `ram` (kSoundRamSize bytes) at level mix x 8, into the mixer.
  void StartScsp(int n, uint8_t* ram, int mix);
  void BootRun();
  // The three bytes of Play into SCSP #0's MIDI input.
  void SendCode(uint8_t first, uint8_t second, uint8_t third);
  // The board's bank latch value (pcm_size above 8 MB).
  virtual void SelectBank(uint32_t value) = 0;

  static SegaScspBoard* board_;

  const bool negative_clears_;
  std::unique_ptr<ssSCSP> scsp_[2];
  std::vector<uint8_t> pcm_;
  int pcm_size_ = kDefaultPcmSize;
  int interrupt_level_ = 0;
};
