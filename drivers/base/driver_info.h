// The driver information panel: the facts about the running board that the
// screen shows beside the channels (board title, processor names, up to three
// chip names) and a register view of one or two processors.
//
// The sound task owns one panel and resets it when a driver is selected; the
// driver fills it in Open, usually with SetCpus (processor codes below) or,
// for processors without a code, with a view of its own (ssDriverInfoCPU).
// The screen thread takes the current values (GetRegisterValues) and then
// asks for a refresh (UpdateRegisters), so it shows the previous refresh.
//
// Register values are read through the active kit core of each processor kind
// (cpu_core_lookup), so a core's rows fill as soon as that core has been
// initialised; processors run by other engines are read from their records
// (drivers/base/register_sources.h). The panel takes no lock around the
// processors: values may come from any moment of the current slice.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// One row of a register view. A blank row has no name and width 0.
struct ssRegisterDef {
  const char* name;  // static text; null or empty for a blank row
  int32_t width;     // bytes shown, 1 to 4; 0 for a blank row
  int32_t flags;
};

inline constexpr int DRIVER_INFO_MAX_REGISTERS = 64;

// A driver's own register view, for processors the code table does not know
// (signal processors, machines with their own register layout). The panel
// does not own it; the driver deletes it after the panel has been reset.
class ssDriverInfoCPU {
public:
  virtual ~ssDriverInfoCPU();
  // The processor-name text for the panel.
  virtual std::string GetName(int64_t variant) = 0;
  // Number of rows, at most DRIVER_INFO_MAX_REGISTERS.
  virtual int GetRegisterCount() = 0;
  virtual void GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) = 0;
  virtual void GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) = 0;

  int64_t variant = 0;  // written by ssDriverInfo::SetCpuView
};

// Processor codes of SetCpus. Codes are whole values, not bit masks.
namespace driver_cpu {
inline constexpr int32_t code(uint32_t c) { return static_cast<int32_t>(c); }
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kOwnView = -1;
inline constexpr int32_t kZ80 = code(0x80000001);
inline constexpr int32_t kT5182 = code(0x40000001);  // a Z80 with its own name
inline constexpr int32_t kM68000 = 2;
inline constexpr int32_t kM6809 = 4;
inline constexpr int32_t kHuC6280 = 16;
inline constexpr int32_t kH8_3002 = 32;
inline constexpr int32_t kHD6309 = 64;
inline constexpr int32_t kI8039 = 128;
inline constexpr int32_t kI8085 = 256;
inline constexpr int32_t kM6502 = 512;
inline constexpr int32_t kM37710 = 1024;
inline constexpr int32_t kI80286 = 2048;   // PC-98 host record
inline constexpr int32_t kUPD7751 = 4096;  // an i8039-family part
inline constexpr int32_t kI80386 = 6144;   // PC-9821 host record
inline constexpr int32_t kHD63701 = 8192;
inline constexpr int32_t kRP2A03 = 0x4000;   // NES engine
inline constexpr int32_t kLR35902 = 0x8000;  // Game Boy engine
inline constexpr int32_t k5A22 = 0x10000;    // SNES: shows the sound library's SPC700
inline constexpr int32_t kV30 = 0x20000;
inline constexpr int32_t kMN10200 = 0x40000;
inline constexpr int32_t kUPD7810 = 0x80000;
inline constexpr int32_t kTMP90840 = 0x200000;
inline constexpr int32_t kZ180 = 0x400000;
inline constexpr int32_t kHostV30 = code(0x40000800);  // PC-98 host record
inline constexpr int32_t kHostUPD9002 = code(0x20000800);
inline constexpr int32_t kHostV20 = code(0x80000800);
inline constexpr int32_t kV25 = code(0x80020000);
inline constexpr int32_t kM6803 = code(0x80002000);
}  // namespace driver_cpu

class ssDriverInfo {
public:
  ssDriverInfo();

  // Empties every text, clears both codes, drops the own view and blanks the
  // register view.
  void Reset();

  // Sets up the register view of one processor (b == 0) or two. The second
  // processor's rows follow one blank two-column line; rows beyond 64 are cut.
  void SetCpus(int32_t a, int32_t b = driver_cpu::kNone);
  // Processor `index` (0 or 1) of SetCpus read from `values` (indexed by the
  // core's register number, `count` of them) instead of the active core of
  // its kind: a board whose two processors share one core passes each one's
  // kept registers (ssBoardCpu::Registers). Null: the core again. Cleared by
  // SetCpus and Reset.
  void SetCpuRegisters(int index, const uint32_t* values, int count);
  // Shows the driver's own view (null: no registers).
  void SetCpuView(ssDriverInfoCPU* view, int64_t variant);
  // Replaces the processor-name text set by SetCpus.
  void SetCpuText(const std::string& text);

  void SetChipNames(const std::string& a, const std::string& b, const std::string& c);
  // Fills the first empty chip name; nothing when all three are used.
  void AddChipName(const std::string& name);
  void SetTitle(const std::string& text);

  std::string GetTitle() const;
  std::string GetCpuText() const;
  // Chip name 0 to 2 (empty outside that range).
  std::string GetChipName(int index) const;
  int32_t GetCpuCode(int index) const { return index == 0 ? codes_[0] : index == 1 ? codes_[1] : 0; }
  ssDriverInfoCPU* GetCpuView() const { return view_; }

  int GetRegisterCount() const { return count_; }
  // The values of the last refresh (or the own view's current values).
  void GetRegisterValues(uint32_t out[DRIVER_INFO_MAX_REGISTERS]) const;
  // Reads the processors' registers into the stored values and copies the
  // row layout to `out`.
  void UpdateRegisters(ssRegisterDef out[DRIVER_INFO_MAX_REGISTERS]);

private:
  void ClearRows();
  void ClearKept();

  mutable std::mutex text_mutex_;  // the screen copies the texts from its thread
  std::string title_;
  std::string cpu_text_;
  std::string chips_[3];

  int32_t codes_[2] = {0, 0};
  int start_[2] = {0, 0};  // first row of each processor's rows
  const uint32_t* kept_[2] = {nullptr, nullptr};  // SetCpuRegisters
  int kept_count_[2] = {0, 0};
  ssDriverInfoCPU* view_ = nullptr;
  int count_ = 0;
  ssRegisterDef defs_[DRIVER_INFO_MAX_REGISTERS] = {};
  uint32_t values_[DRIVER_INFO_MAX_REGISTERS] = {};
};
