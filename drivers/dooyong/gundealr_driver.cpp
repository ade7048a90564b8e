#include "drivers/dooyong/gundealr_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "dooyong";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"gundealr", "yamyam"};
constexpr int kOpnMix = 256;
constexpr int kSsgMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "gundealr",
     {"GUN DEALER"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"}}},
    {kTag,
     "yamyam",
     {"YAM YAM!?"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"}}},
    {},
};

constexpr const char* kBoardTitles[] = {"GUN DEALER", "YAM! YAM!?"};

// The stub's main block at 0x0000. Gun Dealer: DI; IM 1; LD SP,0xFFFF;
// CALL 0x00BB (initialisation); CALL 0x3C50 (the sound routine once);
// wait: IN A,(0xF0); OR A; JR Z,wait; CP 1; JR NZ,stop; IN A,(0xF1); DI;
// LD (0xEDD6),A; XOR A; OUT (0xF0),A; EI; JR wait; stop: LD A,0x80;
// LD (0xEDD6),A; XOR A; OUT (0xF0),A; JR wait.
constexpr uint8_t kGunDealerMain[] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0xFF, 0xCD, 0xBB, 0x00, 0xCD, 0x50, 0x3C, 0xDB, 0xF0, 0xB7,
    0x28, 0xFB, 0xFE, 0x01, 0x20, 0x0C, 0xDB, 0xF1, 0xF3, 0x32, 0xD6, 0xED, 0xAF, 0xD3, 0xF0,
    0xFB, 0x18, 0xEB, 0x3E, 0x80, 0x32, 0xD6, 0xED, 0xAF, 0xD3, 0xF0, 0x18, 0xE1,
};
// Yam Yam: the same with CALL 0x6000 for initialisation, the request at
// 0xE9AA and 0xE9A8 cleared with it.
constexpr uint8_t kYamYamMain[] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0xFF, 0xCD, 0x00, 0x60, 0xDB, 0xF0, 0xB7, 0x28, 0xFB, 0xFE, 0x01, 0x20,
    0x11, 0xDB, 0xF1, 0xF3, 0x32, 0xAA, 0xE9, 0x3E, 0x00, 0x32, 0xA8, 0xE9, 0xAF, 0xD3, 0xF0, 0xFB, 0x18,
    0xE6, 0x3E, 0x80, 0x32, 0xAA, 0xE9, 0x3E, 0x00, 0x32, 0xA8, 0xE9, 0xAF, 0xD3, 0xF0, 0x18, 0xD7,
};
// The interrupt block at 0x0038: DI; push AF, HL, DE, BC, IX, IY; CALL the
// sound routine (bytes 10 and 11); pop them; EI; RET.
constexpr uint16_t kIrqBlock = 0x0038;
constexpr uint8_t kIrqStub[] = {0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x00,
                                0x00, 0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9};
constexpr size_t kIrqCallLow = 10;
constexpr uint16_t kSoundRoutine[] = {0x3C50, 0x01B3};
// Yam Yam: a RET at 0x01E8 and a table helper of ours in RAM at 0xE020:
// PUSH BC; LD BC,0; LD C,A; ADD HL,BC; POP BC; RET.
constexpr uint16_t kYamYamRet = 0x01E8;
constexpr uint16_t kYamYamHelper = 0xE020;
constexpr uint8_t kYamYamHelperCode[] = {0xC5, 0x01, 0x00, 0x00, 0x4F, 0x09, 0xC1, 0xC9};

constexpr uint8_t kOpenBus = 0xFF;

}  // namespace

SS_BOARD_FACTORY_INDEXED(GundealrDriver, kTag, kSubtypes, kRecords, 1);

GundealrDriver::GundealrDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  opn_ = Own(ssYM2203::Create(1, 2, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  frame_timer_ = OwnTimer(kFrameTimerId, 1.0 / 120.0);
}

bool GundealrDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("YM2203", "", "");
  }
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_);
  cpumem_map_rom(0x8000, 0xBFFF, code_ + 0x8000);
  cpumem_map_code_ram(0xC400, 0xFFFF, ram_ + 0xC400);
  cpumem_finish_map();
  cpumem_set_port_read(&GundealrDriver::PortRead);
  cpumem_set_port_write(&GundealrDriver::PortWrite);

  if (info) info->SetTitle(kBoardTitles[variant_ - 1]);
  WriteStub();
  cpu_.Reset();
  opened_ = true;

  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  // The release id is one OnTimer ignores: the YM2203 reaches no line.
  opn_->SetIrqTarget(this, 3);
  opn_->SetVolume(0, 0, opn_mix);
  for (int output = 1; output <= 3; ++output) opn_->SetVolume(output, 0, ssg_mix);
  task.AddChip(opn_);
  // The program first runs in the next Update.
  return true;
}

void GundealrDriver::WriteStub() {
  if (variant_ == kYamYam)
    std::memcpy(code_, kYamYamMain, sizeof(kYamYamMain));
  else
    std::memcpy(code_, kGunDealerMain, sizeof(kGunDealerMain));
  std::memcpy(code_ + kIrqBlock, kIrqStub, sizeof(kIrqStub));
  const uint16_t routine = kSoundRoutine[variant_ - 1];
  code_[kIrqBlock + kIrqCallLow] = static_cast<uint8_t>(routine);
  code_[kIrqBlock + kIrqCallLow + 1] = static_cast<uint8_t>(routine >> 8);
  if (variant_ == kYamYam) {
    code_[kYamYamRet] = 0xC9;
    std::memcpy(ram_ + kYamYamHelper, kYamYamHelperCode, sizeof(kYamYamHelperCode));
  }
}

void GundealrDriver::OnTimer(int id) {
  // The YM2203's timers (ids 1 and 2) reach no line.
  if (id == kFrameTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool GundealrDriver::Play(int code) {
  ports_[kRequestFlag] = 1;
  ports_[kRequestCode] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool GundealrDriver::Stop() {
  ports_[kRequestFlag] = 2;
  ports_[kRequestCode] = 0;
  return true;
}

uint8_t GundealrDriver::PortRead(uint16_t port) {
  if (!instance_) return kOpenBus;
  GundealrDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  switch (p) {
    case 0:
    case 1:
      return d.opn_->Read(p);
    case kRequestFlag:
      // The stub's poll: the rest of the slice would only poll again.
      d.cpu_.EndSlice();
      return d.ports_[kRequestFlag];
    case kRequestCode:
      return d.ports_[kRequestCode];
    default:
      return kOpenBus;
  }
}

void GundealrDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  GundealrDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p < 2) d.opn_->Write(p & 1, value);
  d.ports_[p] = value;
}
