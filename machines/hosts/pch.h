// The emulated PC-9801 (`PCH`): the machine the PC-98 players run a title's
// own music program on. It owns 1 MB of main memory with an EMS window and
// optional extended memory, the BIOS work area, the vector table and the
// small ROM routines at FD80, the 8259 pair and the 8253 counters, the
// display controller's vertical sync (`PCHGDC`), the MIDI interface and
// the request mailbox through which the driver side hands requests to the
// program. It runs the 80286 core, or its V30 variant, slice by slice,
// reaching it through a core table (pc_core.h), so that the PC-9821 and
// PC/AT built on it run the IA-32 core with the same code.
//
// `PCH` is a base, not a driver: a PC-98 driver derives from ssSoundDriver
// and PCH, the DOS layers and the PC-88VA machine from PCH. Calling order:
// construct; Initialize(model); CreateSoundBoard; on Open LoadOptions;
// fill memory; install the core's callbacks (InstallCallbacks, or the
// driver's own that pass other ports on to ReadPort/WritePort); sound
// configuration; set CS:IP and SS:SP; Run(0). Afterwards Update calls
// Run(seconds), OnTimer OnTimer(id), Play and Stop Request. Everything runs
// under the driver's lock; the core is one global machine, so only one PCH
// runs at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machines/cpu286/i286.h"
#include "machines/hosts/pc_core.h"
#include "machines/hosts/pc_interrupts.h"
#include "machines/hosts/pc_registers.h"

class S98Writer;
class ss86PCM;
class ssAMDSSG;
class ssBEEP98;
class ssIfDriverConfig;
class ssMIDIOUT;
class ssMPU98II;
class ssSoundChip;
class ssSoundTask;
class ssStereo2203;
class ssTimer;
class ssY8950;
class ssYM2203;
class ssYM2608;
class ssYM2612;
class ssYM3812;
class ssYMF262;
class ssYMF288;
class ssSB16;

// The driver side's requests to the emulated program.
struct PCHRequestMailbox {
  static constexpr int kSlots = 16;
  struct Entry {
    int32_t command;
    uint32_t parameter;
  };
  int32_t command = 255;   // of the request delivered last
  uint32_t parameter = 0;
  uint8_t status = 0;      // see PCH::kStatus*
  Entry queue[kSlots] = {};
  int32_t read_index = 0;  // delivered so far; the next is queue[read_index & 15]
  int32_t pending = 0;     // queued at (read_index + pending) & 15
};

// Vertical sync of the display controller: bit 5 of the status (blanking)
// is set for 1.6112 ms of each 17.7232 ms frame; a write to port 0x64 asks
// for IRQ 2 at the start of the next blanking.
class PCHGDC {
 public:
  static constexpr double kBlanking = 0.0016112024168036252;  // seconds
  static constexpr double kDisplay = 0.01611202416803625;

  explicit PCHGDC(ssTimer* timer) : timer_(timer) {}
  virtual ~PCHGDC() = default;
  // The timer's next due time: the end of the present phase.
  virtual void ArmTimer();
  // A phase ended: true when the new one is a blanking and IRQ 2 was asked for.
  virtual bool OnTimer();

  uint8_t status = 0x84;  // bit 5 blanking, bit 6 toggles on every read
  uint8_t irq = 0;        // set by port 0x64

 protected:
  ssTimer* timer_;  // the host's timer 6 (not owned)
};

class PCH {
 public:
  // Status bits of the mailbox.
  static constexpr uint8_t kStatusRunLoop = 0x01;       // requests delivered between slices
  static constexpr uint8_t kStatusWholeSeconds = 0x02;  // every Run grants a second of clocks
  static constexpr uint8_t kStatusBusy = 0x80;          // a delivered request is being handled
  // Timer ids.
  static constexpr int kTimerFmA = 1, kTimerFmB = 2, kTimerCounter0 = 3, kTimerAmd = 4, kTimerPcm = 5,
                       kTimerVsync = 6, kTimerMpu = 7, kTimerSlicing = 16;
  static constexpr uint32_t kMainMemory = 0x100000;
  static constexpr uint32_t kMaxExtended = 15u << 20;  // what an 80286 reaches above 1 MB
  static constexpr uint32_t kRequestEntry = 0xFD808;   // FD80:0008, the hook of a delivered request

  PCH();
  virtual ~PCH();
  PCH(const PCH&) = delete;
  PCH& operator=(const PCH&) = delete;

  // Interrupt line 0-15: bit 3 picks the slave.
  virtual void RaiseIrq(int line);
  virtual void LowerIrq(int line);

  // ---- pch.cpp -----------------------------------------------------------------
  // Both core variants prepared, timers 3, 4 and 6 created; model 100 and
  // below: whole-second runs, automatic end of interrupt, multiplier 2.
  void Initialize(int model);
  // "v30", "cpuclock", "clockmul", "extramsize", "dummysndrom"; the display
  // controller; the BIOS words that depend on them.
  void LoadOptions(ssIfDriverConfig* config);
  // Installs the core callbacks of this machine: memory through the map,
  // ports through ReadPort/WritePort, and the driver's BIOS hook (none when
  // null). A driver that answers ports itself installs its own record.
  void InstallCallbacks(uint32_t (*bios_hook)(uint32_t address) = nullptr);
  bool Request(int command, int parameter);
  // Drops every request not yet delivered.
  void ClearRequests() { mailbox_.pending = 0; }
  void Run(double seconds);
  void OnTimer(int id);
  bool DeliverRequest();

  // ---- pch_memory.cpp ----------------------------------------------------------
  uint8_t Read8(uint32_t address) const;
  uint16_t Read16(uint32_t address) const;
  void Write8(uint32_t address, uint8_t value);
  void Write16(uint32_t address, uint16_t value);
  void ReadBlock(uint32_t address, uint8_t* destination, uint32_t length) const;
  void WriteBlock(uint32_t address, const uint8_t* source, uint32_t length);
  // Mode 0: the text and its zero; mode 1: hexadecimal byte pairs.
  void StoreText(uint32_t address, const char* text, int mode);
  void Push16(uint16_t value);

  // ---- pch_ports.cpp -----------------------------------------------------------
  uint8_t ReadPort(uint32_t port);
  void WritePort(uint32_t port, uint8_t value);

  // ---- pch_timer.cpp: the 8259 pair and the 8253 counters ----------------------
  uint8_t ReadPic(uint32_t port);
  void WritePic(uint32_t port, uint8_t value);
  // Before every slice: at most one hardware interrupt entered.
  void CheckInterrupts();
  uint8_t ReadTimerCounter(uint32_t port);
  void WriteTimerCounter(uint32_t port, uint8_t value);
  void WriteTimerControl(uint8_t value);
  void WriteAmdTimerCount(uint8_t value);
  void WriteAmdTimerControl(uint8_t value);
  bool Timer0Expired();
  bool AmdTimerExpired();
  void InitPics();
  void InitTimer();

  // ---- pch_sound.cpp: the sound board --------------------------------------------
  static constexpr int kBoardCount = 15;
  static constexpr uint32_t kAdpcmMemory = 0x40000;  // each YM2608's ADPCM memory
  static constexpr uint32_t kY8950Memory = 0x2000;
  static constexpr int kTimerS98 = 8;
  // The chips of board 0-14 (other numbers: none). Once, after Initialize.
  void CreateSoundBoard(int board);
  // Levels, clocks and mixing from the title's options, the chip names, the
  // MIDI interface, the slicing timer and the S98 log.
  void ConfigureSound(ssIfDriverConfig* config, ssSoundTask& task, bool adpcm_loaded);
  // The board's ports; false when the port is not one of them.
  bool ReadSoundPort(uint32_t port, uint8_t& value);
  bool WriteSoundPort(uint32_t port, uint8_t value);
  int Board() const { return board_; }
  // The board's default of "ssg_mix" and its S98 devices (type, clock, pan)
  // in device order; 0 devices: no log.
  static int DefaultSsgMix(int board);
  struct S98Device {
    int32_t type, clock, pan;
  };
  static int S98Devices(int board, const S98Device** devices);
  // The ADPCM memory of the main OPNA (null without one) and of the Y8950.
  uint8_t* MainAdpcmMemory() { return main_opna_ ? adpcm_main_.get() : nullptr; }
  uint8_t* Y8950AdpcmMemory() { return y8950_ ? adpcm_y8950_.get() : nullptr; }
  S98Writer* S98() const { return s98_; }
  // The board's chips in creation order, for tests.
  struct SoundChips {
    ssYM2203* opn;
    ssYM2608* main_opna;
    ssYM2608* second_opna;
    ssYM2608* third_opna;
    ssYM2612* opn2c[3];
    ssYMF288* opn3l;
    ssStereo2203* stereo_opn;
    ssYM3812* opl2;
    ssY8950* y8950;
    ss86PCM* pcm86;
    ssAMDSSG* amd98;
    ssBEEP98* beep;
    ssYMF262* opl3;
    ssSB16* sb16;
    ssMIDIOUT* serial_midi;
    ssMPU98II* mpu;
  };
  SoundChips Chips() const;

  // ---- state, for tests and the later machines ------------------------------------
  const PCHRequestMailbox& Mailbox() const { return mailbox_; }
  const PicPair& Pics() const { return pics_; }
  const PitChannel& Counter(int n) const { return pit_[n & 3]; }
  uint32_t ClocksPerSecond() const { return clocks_per_second_; }
  uint32_t BaseClock() const { return base_clock_; }
  uint32_t ClockMultiplier() const { return clock_multiplier_; }
  uint32_t ExtendedSize() const { return extended_size_; }
  bool UsesV30() const { return use_v30_; }
  PCHGDC* Gdc() const { return gdc_.get(); }
  ssTimer* Timer(int id) const;
  // The processor this machine runs.
  const PcCore& Core() const { return *core_; }
  // Its registers as the driver panel shows them, taken after every run.
  const PcRegisterRecord& Registers() const { return registers_; }

 protected:
  void InitBiosArea();
  // Timers 3, 4 and 6, disabled until a count or the display arms them.
  void CreateMachineTimers();
  // The chips of the board-table row `sound_row_`.
  void CreateBoardChips();
  // "cpuclock", "clockmul" (default the current multiplier, 1-512),
  // "extramsize", "dummysndrom", the display controller and the BIOS
  // words that depend on them: what every PC-98 family machine reads.
  void LoadMachineOptions(ssIfDriverConfig* config);
  // "extramsize": extended memory of that many bytes, bounded; the EMS
  // pages go home.
  void LoadExtendedMemory(ssIfDriverConfig* config);
  // The MPU-401 of "midiout_type" on `timer_id`, its interrupt line set
  // through `irq`; the module's name, empty when it did not start (then no
  // MPU).
  std::string CreateMpu(ssSoundTask& task, int timer_id, int midiout_type, int mix, void (*irq)(void*, int));
  void LoadTimerCount(int counter, uint8_t value);
  // Runs for `budget` clocks as Run does.
  void RunClocks(int64_t budget);
  uint16_t CurrentCount(int counter) const;
  void WriteEmsPage(uint32_t port, uint8_t value);
  uint8_t ReadMailboxPort(uint32_t port) const;
  void WriteMailboxStatus(uint8_t value);
  void PollPort();

  // Chips of the title's board and MIDI interface (null when absent); the
  // host owns and deletes them.
  ssBEEP98* beep_ = nullptr;
  ssAMDSSG* amd98_ = nullptr;
  ssMPU98II* mpu_ = nullptr;
  ssMIDIOUT* serial_midi_ = nullptr;
  ssYM2203* opn_ = nullptr;
  ssYM2608* main_opna_ = nullptr;
  ssYM2608* second_opna_ = nullptr;
  ssYM2608* third_opna_ = nullptr;
  ssYM2612* opn2c_[3] = {};  // OPN2C 1-3
  ssYMF288* opn3l_ = nullptr;
  ssStereo2203* stereo_opn_ = nullptr;
  ssYM3812* opl2_ = nullptr;
  ssY8950* y8950_ = nullptr;
  ss86PCM* pcm86_ = nullptr;
  ssYMF262* opl3_ = nullptr;
  ssSB16* sb16_ = nullptr;
  S98Writer* s98_ = nullptr;
  ssTimer* timer_slicing_ = nullptr;  // id 16
  std::unique_ptr<uint8_t[]> adpcm_main_, adpcm_second_, adpcm_third_, adpcm_y8950_;
  uint8_t opn_latch_ = 0;                 // port 0x188
  uint8_t amd_latch_a_ = 0, amd_latch_b_ = 0;  // ports 0xD8, 0xD9
  uint8_t saved_status_main_ = 0, saved_status_second_ = 0, saved_status_third_ = 0;

  ssTimer* timer_counter0_ = nullptr;  // id 3
  ssTimer* timer_amd_ = nullptr;       // id 4
  ssTimer* timer_vsync_ = nullptr;     // id 6

  std::vector<uint8_t> extended_;  // extended memory (above 1 MB)
  uint32_t extended_size_ = 0;
  std::unique_ptr<uint8_t[]> memory_;  // linear 0x00000-0xFFFFF

  int32_t board_ = 0;
  PCHRequestMailbox mailbox_;
  bool use_v30_ = false;
  uint32_t base_clock_ = 2457600;  // 2457600 or 1996800 Hz: the timer's input, the clock family
  uint32_t clock_multiplier_ = 2;  // 1-512
  uint32_t clocks_per_second_ = 2457600;
  // Clock counts (i286_clocks, modulo 2^32) at which counters 0 and 3 reach zero.
  uint32_t counter0_deadline_ = 0;
  uint32_t counter3_deadline_ = 0;
  uint8_t beep_type_ = 1;  // option "beep_type"
  uint8_t* ems_pages_[4] = {};  // host memory at 0xC0000, 0xC4000, 0xC8000, 0xCC000
  uint8_t ems_bank_ = 0;        // port 0x8E9
  double timer_input_clock_ = 2457600.0;  // Hz, counter 0's period clock
  PicPair pics_{};
  PitChannel pit_[4] = {};  // counters 0-2 and the AMD-98's counter 3
  std::unique_ptr<PCHGDC> gdc_;

  PcRegisterRecord registers_;

  // What the machines built on this one change.
  const PcCore* core_ = &kI286Core;
  PicAcknowledge pic_rule_ = PicAcknowledge::kClearRequest;
  uint32_t ems_window_ = 0xC0000;  // four 16 KB pages
  // The row of the board tables the board's chips come from (the board
  // number on this machine), and the PC-9821's board rules: the engines
  // always from the settings, no beep type, the MIDI interface always the MPU.
  int32_t sound_row_ = 0;
  bool pc9821_sound_ = false;
  // The ids the 86 PCM's FIFO, the display controller, the MPU and the S98
  // log report with (the PC-9821 numbers them 4, 5, 6 and 7).
  struct TimerIds {
    int pcm, vsync, mpu, s98;
  };
  TimerIds timer_ids_{kTimerPcm, kTimerVsync, kTimerMpu, kTimerS98};
};
