#include "drivers/pcengine/hes_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

#include "archive/raw_file.h"
#include "archive/unzip.h"
#include "core/message_log.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/h6280/h6280.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/pce_psg.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "pcengine";
constexpr const char* kSubtypes[] = {"hes"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "hes",
        {"PC ENGINE (HES format)"},
        {{"code", "HES data"}},
        {
            {"cpuclock", HesDriver::kDefaultClock, "HuC6280 clock"},
            {"adpcm", 0, "Enable CD-ROM^2's ADPCM"},
            {"cdsystem", 0, "Write enable.($00000-$FFFFF)"},
            {"wsg_mix", 256, "HuC6208 mixing level"},
            {"adpcm_mix", 272, "MSM5205 mixing level"},
        },
    },
    {},
};

// Physical map of the HuC6280.
constexpr uint32_t kRamStart = 0x1F0000;
constexpr uint32_t kIoStart = 0x1FE000;
constexpr uint32_t kIoEnd = 0x1FFFFF;
// The I/O page's blocks.
constexpr uint32_t kVdcStatus = 0x1FE000;
constexpr uint32_t kVdcData = 0x1FE002;
constexpr uint32_t kPsgStart = 0x1FE800;
constexpr uint32_t kPsgEnd = 0x1FE809;
constexpr uint32_t kTimerReload = 0x1FEC00;
constexpr uint32_t kTimerControl = 0x1FEC01;
constexpr uint32_t kIrqMask = 0x1FF402;
constexpr uint32_t kIrqStatus = 0x1FF403;
constexpr uint32_t kRestoreImage = 0x1FFFFE;  // the boot program's end of reset
constexpr uint32_t kEndRun = 0x1FFFFF;        // the idle loop's write

// Video controller register 5 holds the interrupt enables.
constexpr uint8_t kVdcControlRegister = 5;
constexpr uint8_t kVblankEnable = 0x08;
constexpr uint8_t kVblankFlag = 0x20;

// The boot run of Open: a second of the program's own start, then 512
// vertical blanks (with the timer) half a millisecond apart.
constexpr int kBootCycles = 3579545;
constexpr int kBootFrames = 512;
constexpr int kBootStepCycles = 500;
// The boot program runs to its STA $1FFE within this.
constexpr int kStartCycles = 500;

// HuC6280 opcodes of the boot program.
constexpr uint8_t kNop = 0xEA, kStaAbs = 0x8D, kLdaImm = 0xA9, kJsr = 0x20, kJmp = 0x4C, kSei = 0x78,
                  kTam = 0x53, kRti = 0x40;

}  // namespace

SS_BOARD_FACTORY(HesDriver, kTag, kSubtypes, kRecords);

HesDriver::HesDriver() { view_ = new ssMemoryDump(512); }

HesDriver::~HesDriver() {
  delete timer1_;
  delete timer2_;
  delete psg_;
  delete msm_;
  delete view_;
  instance_ = nullptr;
}

// ---- Open ---------------------------------------------------------------------

bool HesDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  adpcm_present_ = ssBoardOptionOr(config, "adpcm", 0) != 0;
  exec_mode_ = ssBoardOptionOr(config, "exec_mode", 0) != 0;
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("PC ENGINE");
    info->SetCpus(driver_cpu::kHuC6280, driver_cpu::kNone);
    info->SetChipNames("HuC6280", "", "");
    if (adpcm_present_) info->AddChipName("MSM5205");
  }
  clock_ = ssBoardOptionOr(config, "cpuclock", kDefaultClock);
  if (clock_ <= 0) clock_ = kDefaultClock;
  clock_ = static_cast<int>(ssBoundOption("cpuclock", clock_, 1, kMaxClock));

  if (!LoadFile(config)) return false;
  init_address_ = static_cast<uint16_t>(image_[0x06] | (image_[0x07] << 8));
  std::memcpy(mpr_, image_ + 0x08, sizeof(mpr_));
  MoveDataBlock();

  cpu_.Init(&h6280_info, &stub_return_zero<int, int>);
  icount_ = cpu_get_info(&h6280_info, CPU_INFO_CYCLE_COUNTER).icount;
  BuildBootBlock();
  MapMemory(ssBoardOptionOr(config, "cdsystem", 0) != 0);
  cpu_.Reset();
  cpu_.Init(&h6280_info, &stub_return_zero<int, int>);

  timer1_ = new ssTimer(kTimerId);
  timer1_->period = exec_mode_ ? 1000.0 / clock_ : 0.1;
  timer1_->due = timer1_->current + timer1_->period;
  timer2_ = new ssTimer(kVblankId);
  timer2_->period = kVblankSeconds;
  timer2_->due = timer2_->current + timer2_->period;

  psg_ = new ssPCEPSG();
  task.StartChip(psg_, ssBoardOptionOr(config, "wsg_mix", 256), kPsgClock);
  if (adpcm_present_) {
    msm_ = new ssMSM5205([](ssADPCM&, int, uint32_t, int32_t, uint32_t) { return hes_adpcm_end(); });
    msm_->Init(8000, task.GetSettings().effective_sampling_rate(), adpcm_ram_, sizeof(adpcm_ram_));
    msm_->SetVolume(15);
    msm_->SetVolume(0, 0, ssBoardOptionOr(config, "adpcm_mix", 272));
    task.AddChip(msm_);
  }
  task.AddChip(view_);

  interval_.reload = 0;
  interval_.period = 1024;
  if (!interval_.running) interval_.countdown = 1024;
  if (!exec_mode_) timer1_->period = 1024.0 / clock_;

  BootRun();
  psg_->Write(1, 0xFF);
  for (int c = 0; c < 6; ++c) {
    psg_->Write(0, static_cast<uint8_t>(c));
    psg_->Write(4, 0x1F);
  }
  SilenceAdpcm();
  return true;
}

bool HesDriver::LoadFile(ssIfDriverConfig* config) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) {
    SetError(kErrorArchiveOpen, std::string());
    return false;
  }
  if (entry->IsFile()) {
    const std::string& path = entry->archive;
    const size_t slash = path.find_last_of("/\\");
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string file_name = base;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    entry->name = "[HES] " + base;
    ssRawFile file;
    if (!file.Open(path)) {
      SetError(kErrorFileOpen, path);
      return false;
    }
    const int32_t got = file.Read(image_, kImageSize, -1, 0);
    image_size_ = got > 0 ? static_cast<uint32_t>(got) : 0;
    file.Close();
    if (!CheckHeader(file_name)) return false;
    char name[16];
    for (int code = 0; code < kCodes; ++code) {
      std::snprintf(name, sizeof(name), "SOUND CODE %02x", code);
      entry->AddTitle(code, name);
    }
    return true;
  }
  const ssRomEntry* code = nullptr;
  for (const ssRomEntry& item : entry->roms)
    if (item.type == "code") code = &item;
  if (!code) {
    SetError(kErrorText, "No \"code\" file in the title's ROM list");
    return false;
  }
  auto zip = std::make_unique<ssUnZip>();
  if (!zip->Open(entry->archive)) {
    SetError(kErrorArchiveOpen, entry->archive);
    return false;
  }
  // The HES data always start at the image's first byte; the last code
  // item is the one played.
  const int32_t got = zip->ReadFile(code->file, image_, kImageSize, 0, 0);
  zip->Close();
  if (got == -1) {
    SetError(kErrorArchiveNotFound, code->file);
    return false;
  }
  if (got < 0) {
    SetError(kErrorFileRead, code->file);
    return false;
  }
  image_size_ = std::min(static_cast<uint32_t>(got), kImageSize);
  return CheckHeader(code->file);
}

// A HES file begins with "HESM" and holds at least its 0x20-byte header.
bool HesDriver::CheckHeader(const std::string& name) {
  const bool valid = image_size_ >= kHeaderSize && std::memcmp(image_, "HESM", 4) == 0;
  if (!valid) SetError(kErrorInvalidFormat, name);
  return valid;
}

// The data block (its length at 0x14, its load address at 0x18) moves from
// file offset 0x20 to its load address. Both come from the file: the move is
// clipped to the bytes read and to the 1 MB area.
void HesDriver::MoveDataBlock() {
  if (image_size_ <= kHeaderSize) return;
  const uint32_t length = cpumem_load32_le(image_ + 0x14);
  const uint32_t load = cpumem_load32_le(image_ + 0x18);
  if (load >= kImageSize) return;
  const uint32_t n = std::min({length, image_size_ - kHeaderSize, kImageSize - load});
  std::memmove(image_ + load, image_ + kHeaderSize, n);
}

void HesDriver::BuildBootBlock() {
  uint8_t* b = boot_;
  std::memset(b, kNop, kBootSize);
  auto put = [b](uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) b[at++] = v;
  };
  put(0x0000, {kStaAbs, 0xFE, 0x1F});  // STA $1FFE: the image back at bank 0, end of run
  put(0x0010, {kLdaImm, 0x00});        // LDA #song (byte 0x11 set by Play)
  put(0x0012, {kJsr, static_cast<uint8_t>(init_address_), static_cast<uint8_t>(init_address_ >> 8)});
  put(0x0020, {kStaAbs, 0xFF, 0x1F});  // idle: STA $1FFF ends the run
  put(0x002D, {kJmp, 0x20, 0x00});
  // Reset entry (logical 0xF000 with MPR7 = 0): SEI, the banks from the
  // header, JMP $0000.
  put(0x1000, {kSei});
  for (int i = 0; i < 8; ++i)
    put(0x1001 + 4 * i, {kLdaImm, mpr_[i], kTam, static_cast<uint8_t>(1 << i)});
  put(0x1021, {kJmp, 0x00, 0x00});
  put(0x1FF5, {kRti});
  for (int v = 0; v < 4; ++v) put(0x1FF6 + 2 * v, {0xF5, 0xFF});  // IRQ2, IRQ1, timer, NMI
  put(0x1FFE, {0x00, 0xF0});                                       // reset
}

void HesDriver::MapMemory(bool writable) {
  cpumem_set_bus21_be();
  if (image_size_ > 0) {
    cpumem_map_rom(0, image_size_ - 1, image_);
    if (writable) cpumem_map_write(0, image_size_ - 1, image_);
  }
  cpumem_map_code_ram(kRamStart, kRamStart + kRamSize - 1, ram_);
  cpumem_install_write(kIoStart, kIoEnd, &hes_io_write);
  cpumem_install_read(kIoStart, kIoEnd, &hes_io_read);
  cpumem_set_port_write(&hes_st_port_write);
  cpumem_map_fetch(kIoStart, kIoEnd, boot_);
  cpumem_finish_map();
}

// The rip's own start from its reset vector, then vertical blanks and timer
// interrupts so that a program which waits for them gets through.
void HesDriver::BootRun() {
  cpu_.Execute(kBootCycles);
  for (int i = 0; i < kBootFrames; ++i) {
    video_.status = kVblankFlag;
    cpu_.SetLine(H6280_IRQ1, CPU_LINE_ASSERT);
    cpu_.Execute(kBootStepCycles);
    if (interval_.running && interval_.gate) {
      interval_.gate = 0;
      RaiseTimerIrq();
    }
    cpu_.Execute(kBootStepCycles);
  }
  cpu_.Execute(kBootCycles);
}

// ---- Songs ----------------------------------------------------------------------

bool HesDriver::Play(int code) {
  std::memset(ram_, 0, sizeof(ram_));
  cpumem_map_rom(0, kBootSize - 1, boot_);
  boot_[0x0011] = static_cast<uint8_t>(code & 0xFF);
  cpu_.Reset();
  cpu_.Init(&h6280_info, &stub_return_zero<int, int>);
  cpu_.Execute(kStartCycles);
  interval_.gate = 1;
  interval_.reload = 0;
  interval_.running = 0;
  interval_.period = 1024;
  interval_.countdown = 0;
  playing_ = 1;
  idle_budget_ = 0;
  SilencePsg();
  SilenceAdpcm();
  return true;
}

bool HesDriver::Stop() {
  SilencePsg();
  SilenceAdpcm();
  playing_ = 0;
  return true;
}

void HesDriver::SilencePsg() {
  if (!psg_) return;
  for (int c = 0; c < 6; ++c) {
    psg_->Write(0, static_cast<uint8_t>(c));
    psg_->Write(4, 0);
  }
}

void HesDriver::SilenceAdpcm() {
  if (!msm_) return;
  adpcm_.playing = 0;
  adpcm_.reg0b = 0;
  msm_->Stop();
}

void HesDriver::Update(double step_seconds, double) {
  if (playing_) {
    if (exec_mode_) {
      RunExec(step_seconds);
    } else {
      RunToIdle(step_seconds);
    }
  }
  if (view_ && cpu_.Info())
    view_->WriteU16BE(0, static_cast<uint32_t>(cpu_get_int(cpu_.Info(), CPU_INFO_REGISTER + H6280_PC)));
}

// One run per step, ended early by the idle loop's write once the program
// has served its interrupts. A program that never reaches the loop (an init
// that does not return, a rip of garbage) is held to the step's share of
// cycles: step seconds x clock, with the fraction and any cycles run past
// the share carried to the next step, so it runs at the console's speed.
void HesDriver::RunToIdle(double seconds) {
  const double want = idle_budget_ + double(clock_) * seconds;
  const int target = want >= 2147483647.0 ? 2147483647 : want < 1.0 ? 0 : static_cast<int>(want);
  if (target <= 0) {
    idle_budget_ = want;
    return;
  }
  // A run ended by the idle loop reports the whole target: nothing is owed.
  const int run = cpu_.Execute(target);
  idle_budget_ = want - (run > target ? run : target);
  cycles_run_ += static_cast<uint64_t>(run > 0 ? run : 0);
  if (run - target > largest_overrun_) largest_overrun_ = run - target;
}

// Instruction by instruction, counting the interval timer down in cycles.
void HesDriver::RunExec(double seconds) {
  const double want = double(clock_) * seconds - carry_;
  const int target = want >= 2147483647.0 ? 2147483647 : static_cast<int>(want);
  int run = 0;
  while (run < target) {
    const int spent = cpu_.Execute(1);
    if (spent <= 0) break;
    run += spent;
    interval_.countdown -= spent;
    if (interval_.countdown <= 0 && interval_.running && interval_.gate) {
      interval_.gate = 0;
      RaiseTimerIrq();
      interval_.countdown += interval_.period;
    }
  }
  carry_ = run > target ? run - target : 0;
}

void HesDriver::OnTimer(int id) {
  if (id == kTimerId) {
    if (!exec_mode_ && playing_ && interval_.running && interval_.gate) {
      interval_.gate = 0;
      RaiseTimerIrq();
    }
  } else if (id == kVblankId) {
    if (playing_ && (video_.control & kVblankEnable)) {
      video_.status = kVblankFlag;
      cpu_.SetLine(H6280_IRQ1, CPU_LINE_ASSERT);
    }
  }
}

void HesDriver::RaiseTimerIrq() { hes_raise_timer_irq(); }

// ---- I/O page ---------------------------------------------------------------------

uint8_t HesDriver::ReadIo(uint32_t address) {
  if (address >= kPsgStart && address <= kPsgEnd) return psg_ ? psg_->Read(address & 0x0F) : 0xFF;
  switch (address) {
    case kVdcStatus: {
      const uint8_t v = video_.status;
      if (v) {
        video_.status = 0;
        cpu_.SetLine(H6280_IRQ1, CPU_LINE_CLEAR);
      }
      return v;
    }
    case 0x1FE001:
    case 0x1FE002:
      return 0x00;
    case kTimerReload:
      return interval_.reload;
    case kTimerControl:
      return interval_.running;
    case kIrqMask:
      return h6280_irq_read(2);
    case kIrqStatus:
      return h6280_irq_read(3);
    case 0x1FF802:
    case 0x1FF80D:
      return adpcm_present_ ? 0x00 : 0xFF;
    case 0x1FF80A:
      if (!adpcm_present_) return 0xFF;
      return adpcm_ram_[adpcm_.read++];
    case 0x1FF80B:
      return adpcm_present_ ? static_cast<uint8_t>(adpcm_.reg0b & 0xFE) : 0xFF;
    case 0x1FF80C:
      if (!adpcm_present_) return 0xFF;
      // Bit 3: playing; bit 0: the voice has ended.
      adpcm_.reg0c = adpcm_.playing ? static_cast<uint8_t>((adpcm_.reg0c & 0xFE) | 0x08)
                                    : static_cast<uint8_t>((adpcm_.reg0c & 0xF7) | 0x01);
      return adpcm_.reg0c;
    default:
      return 0xFF;
  }
}

void HesDriver::WriteIo(uint32_t address, uint8_t value) {
  if (address >= kPsgStart && address <= kPsgEnd) {
    if (psg_) psg_->Write(static_cast<int>(address & 0x0F), value);
    return;
  }
  switch (address) {
    case kVdcStatus:
      video_.select = value & 0x1F;
      break;
    case kVdcData:
      if (video_.select == kVdcControlRegister) video_.control = value;
      break;
    case kTimerReload:
      interval_.reload = value & 0x7F;
      interval_.period = (interval_.reload + 1) * 1024;
      if (!interval_.running) interval_.countdown = interval_.period;
      if (!exec_mode_ && timer1_) {
        timer1_->period = double(interval_.period) / clock_;
        timer1_->due = timer1_->current + timer1_->period;
      }
      break;
    case kTimerControl:
      if (!interval_.running && (value & 1)) interval_.countdown = interval_.period;
      interval_.running = value & 1;
      if (!interval_.running) interval_.countdown = 1;
      break;
    case kIrqMask:
      h6280_irq_write(2, value);
      break;
    case kIrqStatus:
      // An acknowledge counts only for a timer interrupt that was raised.
      if (!interval_.gate) {
        h6280_irq_write(3, value);
        interval_.gate = 1;
      }
      break;
    case 0x1FF808:
      adpcm_.address = static_cast<uint16_t>((adpcm_.address & 0xFF00) | value);
      break;
    case 0x1FF809:
      adpcm_.address = static_cast<uint16_t>((adpcm_.address & 0x00FF) | (value << 8));
      break;
    case 0x1FF80A:
      if (adpcm_present_) adpcm_ram_[adpcm_.write++] = value;
      break;
    case 0x1FF80B:
      adpcm_.reg0b = value;
      break;
    case 0x1FF80C:
      adpcm_.reg0c = value;
      break;
    case 0x1FF80D:
      if (adpcm_present_) WriteAdpcmControl(value);
      break;
    case 0x1FF80E:
      if (adpcm_present_) {
        adpcm_.rate = static_cast<uint16_t>(32000 / (16 - (value & 0x0F)));
        if (msm_) msm_->SetRate(adpcm_.rate);
      }
      break;
    case kRestoreImage:
      cpumem_map_rom(0, kBootSize - 1, image_);
      [[fallthrough]];
    case kEndRun:
      if (icount_) *icount_ = 0;
      break;
    default:
      break;
  }
}

// 0x1FF80D: bit 7 resets the unit; 3 in bits 0-1 sets the write pointer,
// bit 3 the read pointer, bit 4 the length from the address register; bit 6
// plays from the read pointer.
void HesDriver::WriteAdpcmControl(uint8_t value) {
  if (value & 0x80) {
    adpcm_.rate = 0;
    adpcm_.address = adpcm_.read = adpcm_.write = adpcm_.length = 0;
    adpcm_.playing = 0;
    if (msm_) msm_->Stop();
  }
  if ((value & 3) == 3) adpcm_.write = adpcm_.address;
  if (value & 0x08) adpcm_.read = adpcm_.address;
  if (value & 0x10) adpcm_.length = adpcm_.address;
  adpcm_.playing = (value >> 6) & 1;
  if ((value & 0x40) && msm_) msm_->Play(adpcm_.read, adpcm_.length);
}

bool HesDriver::AdpcmEnd() {
  adpcm_.playing = 0;
  adpcm_.reg0b = 0;
  return true;
}

// ---- Bus handlers ------------------------------------------------------------------

uint32_t hes_io_read(uint32_t address) {
  HesDriver* d = HesDriver::Instance();
  return d ? d->ReadIo(address) : 0xFF;
}

void hes_io_write(uint32_t address, uint32_t value) {
  if (HesDriver* d = HesDriver::Instance()) d->WriteIo(address, static_cast<uint8_t>(value));
}

// ST0, ST1 and ST2 store to the video controller's address, low and high
// data ports.
void hes_st_port_write(uint16_t port, uint8_t value) {
  if (HesDriver* d = HesDriver::Instance()) d->WriteIo(kIoStart + (port & 3), value);
}

bool hes_adpcm_end() {
  HesDriver* d = HesDriver::Instance();
  return d ? d->AdpcmEnd() : true;
}

void hes_raise_timer_irq() { cpu_set_input_line(&h6280_info, H6280_TIMER, CPU_LINE_ASSERT); }
