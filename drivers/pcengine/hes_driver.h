// PC Engine music rips in the HES format: a 32-byte header (init address,
// the eight bank values, one data block) and the game's sound program,
// placed in the HuC6280's 21-bit physical space and run on the kit core.
// Rebuilt around it: the CPU's wave-table PSG, its interval timer (modelled
// here and raised on input line 2), the video controller's vertical-blank
// interrupt (IRQ1) with its status and control registers, and, with the
// option `adpcm`, the CD-ROM unit's ADPCM voice (an MSM5205 over 64 KB).
//
// A boot program the driver writes into the I/O bank loads the banks from
// the header, calls the init routine with the song number in A, and idles in
// a loop whose write to 0x1FFFFF ends each run.
#pragma once

#include <cstdint>
#include <string>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssPCEPSG;
class ssMSM5205;
class ssMemoryDump;
class ssTimer;

class HesDriver : public ssSoundDriver {
 public:
  static constexpr uint32_t kImageSize = 0x100000;  // the HuCard area, 1 MB
  static constexpr uint32_t kRamSize = 0x8000;
  static constexpr uint32_t kBootSize = 0x2000;
  static constexpr uint32_t kAdpcmRamSize = 0x10000;
  static constexpr uint32_t kHeaderSize = 0x20;
  static constexpr int kDefaultClock = 7159090;
  // "cpuclock" above this would run the HuC6280 slower than real time on a
  // rip that never idles.
  static constexpr int kMaxClock = 8 * kDefaultClock;
  static constexpr uint32_t kPsgClock = 3579545;  // the CPU clock halved
  static constexpr int kCodes = 256;
  // Timer ids: the interval timer and the vertical blank.
  static constexpr int kTimerId = 1;
  static constexpr int kVblankId = 2;
  static constexpr double kVblankSeconds = 0.01671681711802073;  // 1 / 59.82

  // Files the factory and the "pcengine"/"hes" record.
  SS_BOARD_FACTORY_DECL;
  static HesDriver* Instance() { return instance_; }

  ~HesDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // The I/O page (physical 0x1FE000-0x1FFFFF) as the program reaches it.
  uint8_t ReadIo(uint32_t address);
  void WriteIo(uint32_t address, uint8_t value);
  // The MSM5205 ran out of data.
  bool AdpcmEnd();

  // State, for tests.
  const uint8_t* GetImage() const { return image_; }
  uint32_t GetImageSize() const { return image_size_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetBoot() const { return boot_; }
  uint16_t GetInitAddress() const { return init_address_; }
  ssPCEPSG* GetPsg() const { return psg_; }
  ssMSM5205* GetAdpcm() const { return msm_; }
  ssMemoryDump* GetMemoryView() const { return view_; }
  ssTimer* GetTimer(int id) const { return id == kTimerId ? timer1_ : id == kVblankId ? timer2_ : nullptr; }
  bool IsPlaying() const { return playing_ != 0; }
  bool IsExecMode() const { return exec_mode_; }
  int GetTimerPeriod() const { return interval_.period; }
  int GetTimerCountdown() const { return interval_.countdown; }
  bool IsTimerGateOpen() const { return interval_.gate != 0; }
  uint16_t GetAdpcmRate() const { return adpcm_.rate; }
  ssBoardCpu& GetCpu() { return cpu_; }
  // Outside exec mode: the cycles the core reported for all steps since
  // Open (a run the idle loop ended counts as its whole share), and the most
  // one step ran past its share.
  uint64_t GetCyclesRun() const { return cycles_run_; }
  int GetLargestOverrun() const { return largest_overrun_; }

 private:
  HesDriver();
  bool LoadFile(ssIfDriverConfig* config);
  // "Invalid file format: NAME" unless the image is a HES file.
  bool CheckHeader(const std::string& name);
  void MoveDataBlock();
  void BuildBootBlock();
  void MapMemory(bool writable);
  void BootRun();
  void SilencePsg();
  void SilenceAdpcm();
  void RunToIdle(double seconds);
  void RunExec(double seconds);
  void RaiseTimerIrq();
  void WriteAdpcmControl(uint8_t value);

  static inline HesDriver* instance_ = nullptr;

  // The interval timer of the HuC6280, counted in CPU cycles.
  struct IntervalTimer {
    uint8_t reload = 0;  // 7 bits
    uint8_t running = 0;
    uint8_t gate = 1;    // 1: a timer interrupt may be raised
    int period = 1024;   // (reload + 1) x 1024 cycles
    int countdown = 0;
  };
  // The video controller as far as the music program sees it.
  struct Video {
    uint8_t select = 0;    // 5 bits
    uint8_t control = 8;   // bit 3: vertical-blank interrupt enable
    uint8_t status = 0;    // 0x20 after a vertical blank
  };
  // The CD-ROM unit's ADPCM registers (0x1FF808-0x1FF80E).
  struct Adpcm {
    uint16_t address = 0;
    uint16_t read = 0;   // also where playback starts
    uint16_t write = 0;
    uint16_t length = 0;
    uint16_t rate = 0;   // Hz
    uint8_t reg0b = 0;
    uint8_t reg0c = 0;
    uint8_t playing = 0;
  };

  ssBoardCpu cpu_;
  int variant_ = 0;
  uint32_t image_size_ = 0;
  uint16_t init_address_ = 0;
  uint8_t mpr_[8] = {};
  int clock_ = kDefaultClock;
  bool adpcm_present_ = false;
  bool exec_mode_ = true;
  uint8_t playing_ = 0;
  int carry_ = 0;
  // Outside exec mode: the cycles the next step may run beyond its own
  // share (the fraction left by the last one; negative after a run that
  // went past its share).
  double idle_budget_ = 0;
  uint64_t cycles_run_ = 0;
  int largest_overrun_ = 0;
  IntervalTimer interval_;
  Video video_;
  Adpcm adpcm_;
  int32_t* icount_ = nullptr;
  ssPCEPSG* psg_ = nullptr;
  ssMSM5205* msm_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  ssTimer* timer1_ = nullptr;
  ssTimer* timer2_ = nullptr;
  uint8_t ram_[kRamSize] = {};
  uint8_t boot_[kBootSize] = {};
  uint8_t adpcm_ram_[kAdpcmRamSize] = {};
  uint8_t image_[kImageSize] = {};
};

// Handlers of the physical bus (the I/O page and the ST0-ST2 ports) and the
// driver's callbacks, reaching the one instance.
uint32_t hes_io_read(uint32_t address);
void hes_io_write(uint32_t address, uint32_t value);
void hes_st_port_write(uint16_t port, uint8_t value);
bool hes_adpcm_end();
void hes_raise_timer_irq();
