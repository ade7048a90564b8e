// The shape the Video System YM2610 boards share: one Z80 and one YM2610 at
// 8 MHz; the sound code in a latch port announced by an NMI, the YM2610's
// timers on the Z80's maskable interrupt (released by a flag reset), a bank
// port that moves a 32 KB window of the sound ROM over 0x8000-0xFFFF, and an
// optional deferred start that uploads the ADPCM images to a real chip and
// then runs the Z80's first cycles. Each board is a table of its ports,
// sizes and clocks (VsBoardSpec) given to VsBoard.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssYM2610;
class ssMemoryDump;

// An inclusive range of port low bytes; {1, 0} is empty.
struct VsPortRange {
  uint8_t lo = 1;
  uint8_t hi = 0;
  constexpr bool Contains(uint8_t p) const { return p >= lo && p <= hi; }
};

enum class VsMap : uint8_t {
  // 0x7800-0x7FFF own RAM (fetch, read, write); 0x8000-0xFFFF bank window.
  kRamAndWindow,
  // As kRamAndWindow, but neither the RAM nor the window is fetched from.
  kRamAndWindowNoFetch,
  // Code flat over 0x0000-0xFFFF; 0xE000-0xFFFF also written (the RAM).
  kFlatRamAtE000,
  // Code over 0x0000-0x7FFF, 0x7800-0x7FFF also written (the RAM); the
  // bank window over 0x8000-0xFFFF.
  kCodeRamAt7800,
};

struct VsBoardSpec {
  const char* title;
  double cpu_clock;
  uint32_t code_size;
  uint32_t adpcm_a_size;
  uint32_t adpcm_b_size;
  VsMap map;
  bool code_at_start;       // "code" items go to offset 0 whatever their offset
  // Bank window: at start code `window_start`; a write of V to a bank port
  // moves it to `bank_base` + (V AND `bank_mask`) x 0x8000.
  uint32_t window_start;
  uint32_t bank_base;
  uint8_t bank_mask;
  int bank_ports[2];        // -1: none
  VsPortRange chip_read[2];
  VsPortRange chip_write;
  int status_or_port;       // reads answer Read(0) OR Read(2) here (-1: none)
  int ack_port;             // writes here are stored as 0 (-1: none)
  int latch_ports[2];       // -1: none
  int stop_code;
  // Deferred start: the cycles FinishStart runs after the upload (0: the
  // board starts at once and the Z80 first runs in Update).
  int finish_cycles;
  bool swap_adpcm_a;        // the ADPCM-A image byte-swapped after loading
  bool memory_view;         // a 512-byte ssMemoryDump after the YM2610
  bool constant_ack;        // acknowledge: 0xFF for line 0, 0 otherwise, no line change
  const char* volume_option;  // read first as the level of both outputs (null: 256)
};

class VsBoard : public ssBoardDriver {
 public:
  static constexpr uint32_t kFmClock = 8000000;
  static constexpr uint32_t kWindowSize = 0x8000;
  static constexpr uint16_t kRamStart = 0x7800;
  static constexpr uint32_t kRamSize = 0x800;

  ~VsBoard() override;
  bool IsDeferredStart(ssIfDriverConfig* config) override;
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus, as the Z80 sees it (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  const VsBoardSpec& Spec() const { return spec_; }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetPorts() const { return ports_; }
  const uint8_t* GetAdpcmA() const { return adpcm_a_.get(); }
  const uint8_t* GetAdpcmB() const { return adpcm_b_.get(); }
  uint32_t GetWindow() const { return window_; }
  int GetStopCode() const { return stop_code_; }
  ssYM2610* GetChip() const { return chip_; }
  ssMemoryDump* GetMemoryView() const { return view_.get(); }

 protected:
  explicit VsBoard(const VsBoardSpec& spec);
  // Options a board reads after the mixing levels (the Aero Fighters stop
  // code).
  virtual void ReadBoardOptions(ssIfDriverConfig*) {}
  void SetStopCode(int code) { stop_code_ = code; }

 private:
  uint8_t ReadPort(uint16_t port);
  void WritePort(uint16_t port, uint8_t value);
  void MapMemory();
  void MoveWindow(uint32_t offset);
  bool IsBankPort(uint8_t p) const;
  static int AcknowledgeHold(int line);
  static int AcknowledgeConstant(int line);

  // The board the Z80's handlers reach (one board plays at a time).
  static VsBoard* active_;

  const VsBoardSpec& spec_;
  ssYM2610* chip_ = nullptr;
  std::unique_ptr<ssMemoryDump> view_;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> adpcm_a_;
  std::unique_ptr<uint8_t[]> adpcm_b_;
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
  uint32_t window_ = 0;
  int stop_code_ = 1;
  int vector_ = 0xFF;
};

// A board class: its one live instance (ssCreateDriverOnce) over VsBoard.
template <typename Driver>
class VsBoardOf : public VsBoard {
 public:
  static Driver* Instance() { return instance_; }
  ~VsBoardOf() override { instance_ = nullptr; }

 protected:
  using VsBoard::VsBoard;
  static inline Driver* instance_ = nullptr;
};

// The four mixing options every Video System YM2610 row lists, and the
// three file regions of most rows (record initialisers).
#define VS_YM2610_MIX_OPTIONS                                                             \
  {"fm_mix", 0, "YM2610(FM) mixing level"}, {"ssg_mix", 0, "YM2610(SSG) mixing level"},   \
      {"adpcma_mix", 0, "YM2610(ADPCM-A) mixing level"}, {"adpcmb_mix", 0, "YM2610(ADPCM-B) mixing level"}
#define VS_YM2610_REGIONS {{"code", "program code"}, {"adpcma", "ADPCM-A data"}, {"adpcmb", "ADPCM-B data"}}
