// Sharp X1 and X1turbo titles. The driver knows no music format: it runs the
// title's own Z80 music program ("code") on the X1's sound section — a Z80 at
// 4 MHz whose only interrupt source is a Z80 CTC, the PSG at 2 MHz and, by
// subtype, one or two YM2151 or a YM2203 at 4 MHz — and copies the title's
// music ("bgm") and voice ("voice") files into memory when the program asks
// for them through port 0x0001.
//
// It renders through the sound task's variable step: StepVariable runs the
// Z80 only up to the CTC's next interrupt, so the mixer renders the chips at
// each interrupt and programs that play samples through the PSG's volume
// registers are heard sample by sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/sharp/z80_ctc.h"

class ssDriverRegistry;
class ssAY8910;
class ssYM2151;
class ssYM2203;
class ssMemoryDump;
class ssTimer;
class S98Writer;

class X1Driver : public ssBoardDriver {
 public:
  enum Variant : int { kOpm = 0, kPsg = 1, kOpmX2 = 2, kOpn = 3 };

  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr uint32_t kFmClock = 4000000;
  static constexpr size_t kAddressSpace = 0x10000;
  static constexpr size_t kRegisterArea = 768;  // PSG +0x000, FM #1 +0x100, FM #2 +0x200
  static constexpr int kTimerId = 2;
  static constexpr int kS98TickId = 1;
  static constexpr int kBootCycles = 10000;
  static constexpr int kRegisterViewRows = 50;
  // The BGM and voice buffers are each refused above this size.
  static constexpr uint64_t kBufferLimit = 64u << 20;

  // The register view of the driver panel: the Z80's registers and the four
  // CTC channels.
  class CPUInfo : public ssDriverInfoCPU {
   public:
    explicit CPUInfo(X1Driver* driver) : driver_(driver) {}
    std::string GetName(int64_t) override { return "Z80"; }
    int GetRegisterCount() override { return kRegisterViewRows; }
    void GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) override;
    void GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) override;

   private:
    X1Driver* driver_;
  };

  SS_BOARD_FACTORY_DECL;
  static X1Driver* GetInstance() { return instance_; }

  ~X1Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int) override {}
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }
  bool StepVariable(double longest_seconds, double result[4]) override;
  bool UsesVariableStep() override { return true; }

  // Z80 port handlers (16-bit port numbers).
  static uint8_t ReadPort(uint16_t port);
  static void WritePort(uint16_t port, uint8_t value);
  // The core's own acknowledge: a held line is released; 0xFF.
  static int AcknowledgeIrq(int line);

  Variant GetVariant() const { return variant_; }
  const uint8_t* GetMemory() const { return main_.get(); }
  const uint8_t* GetIo() const { return io_.get(); }
  const uint8_t* GetRegisterArea() const { return io_.get() + kAddressSpace; }
  Z80Ctc& GetCtc() { return ctc_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssYM2151* GetOpm(int n) const { return n == 0 ? opm_[0] : opm_[1]; }
  ssYM2203* GetOpn() const { return opn_; }
  ssTimer* GetTimer() const { return timer_; }
  S98Writer* GetS98() const { return s98_; }
  ssMemoryDump* GetView(int n) const { return views_[n]; }
  int GetPsgMix() const { return psg_mix_; }
  int GetUsePsgPcm() const { return use_psgpcm_; }
  uint16_t GetBgmOffset() const { return bgm_offset_; }

 private:
  explicit X1Driver(int variant);  // a Variant
  bool ReadOptions(ssIfDriverConfig* config);
  bool LoadItems(ssIfDriverConfig* config, const std::string& archives);
  void OpenLog(const std::string& archives);
  void InitCpu();
  void CreateChips();
  // The Z80 for `run` cycles, then the CTC for the same cycles.
  void RunCycles(uint32_t run);
  void RefreshRegisterArea();
  uint8_t Read(uint16_t port);
  void Write(uint16_t port, uint8_t value);
  void RequestData(uint8_t number);
  void Log(int c, int phase, int value);
  static void CtcLine(void* context, int state);

  static inline X1Driver* instance_ = nullptr;

  const Variant variant_;
  Z80Ctc ctc_;
  std::unique_ptr<uint8_t[]> main_;  // the Z80's 64 KB
  std::unique_ptr<uint8_t[]> io_;    // 64 KB of ports, then the register area
  std::unique_ptr<uint8_t[]> bgm_present_;
  std::unique_ptr<uint8_t[]> bgm_;
  std::unique_ptr<uint8_t[]> voice_present_;
  std::unique_ptr<uint8_t[]> voice_;
  size_t bgm_size_ = 0;
  size_t voice_size_ = 0;
  uint16_t bgm_offset_ = 0;

  uint16_t init_pc_ = 0, mdata_addr_ = 0x4000, mdata_size_ = 8192, mfile_size_ = 8192;
  uint16_t vdata_addr_ = 0xE000, vdata_size_ = 1024, vfile_size_ = 1024;
  uint16_t debug_mem_ = 0, debug_io_ = 0;
  uint32_t mdata_num_ = 64;
  int ctc_constant_[Z80Ctc::kChannels] = {0, 0, 0, 128};
  int classic_psg_ = 1, use_psgpcm_ = 0, s98enable_ = 0;
  int psg_mix_ = 100, opm_mix_ = 128, opm2_mix_ = 128, opn_mix_ = 128;
  int opm_gain_ = 0, opn_gain_ = 3;

  ssAY8910* psg_ = nullptr;
  ssYM2151* opm_[2] = {nullptr, nullptr};
  ssYM2203* opn_ = nullptr;
  ssMemoryDump* views_[3] = {nullptr, nullptr, nullptr};  // register area, main memory, ports
  ssTimer* timer_ = nullptr;
  S98Writer* s98_ = nullptr;
  CPUInfo* cpu_view_ = nullptr;
  double carry_cycles_ = 0.0;  // the part of a cycle asked for but not yet run
};
