#include "drivers/mitchell/mitchell_2413_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "mitchell";
constexpr const char* kSubtypes[] = {"pang"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "pang",
     {"PANG!", "etc..."},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opll_mix", 256, "YM2413 mixing level"},
      {"pcm_mix", 48, "MSM6295 mixing level"},
      {"subtype", 0, "driver subtype"}}},
    {},
};

constexpr uint32_t kOpllClock = 4000000;
constexpr int kOkiRate = 8000;
constexpr double kTickPeriod = 1.0 / 60;
constexpr int kOkiPort = 5;
constexpr int kSliceEndPort = 0xFF;

// Per game: the board title, the stop code, the game's sound start (a) and
// tick (b) routines, the stack (c) and where the loop goes (P).
struct MitchellGame {
  const char* board_title;
  uint8_t stop_code;
  uint16_t start;
  uint16_t tick;
  uint16_t stack;
  uint16_t at;
};
constexpr MitchellGame kGames[] = {
    {"MAHJONG GAKUEN", 0x00, 0, 0, 0, 0},  // its own loop
    {"PANG", 0x3F, 0x7803, 0x7800, 0x0000, 0x0000},
    {"SUPER PANG", 0x40, 0x7803, 0x7800, 0x0000, 0x0000},
    {"BLOCK BLOCK", 0x3E, 0x2ABF, 0x2ABC, 0xF880, 0x0000},
    {"DOKABEN", 0x4F, 0x7803, 0x7800, 0xFC80, 0x0000},  // stop code from the option
    {"CAPCOM WORLD", 0x6F, 0x700C, 0x7009, 0xFAFF, 0x0000},
    {"HATENA", 0x5F, 0x76AD, 0x76AA, 0x0000, 0x0000},
    {"MARUKIN", 0x00, 0x7629, 0x7626, 0xF880, 0x0000},
    {"QTONO1", 0x3F, 0x7235, 0x7232, 0xFAC0, 0x0000},
    {"QSANGOKU", 0x4F, 0x75CD, 0x75CA, 0xFAC0, 0x0000},
    {"CAPCOM BASEBALL", 0x2D, 0x5266, 0x51F6, 0xFC80, 0x6F2D},
};
constexpr int kDokaben = 4;

// EI / IM 1 / LD SP,c / LD A,nn / CALL a; then the loop at P + 11: CALL b /
// LD BC,16FFh / OUT (0FFh),A / JP P + 11; then ten bytes of tail.
constexpr uint8_t kLoop[] = {0xFB, 0xED, 0x56, 0x31, 0x00, 0x00, 0x3E, 0x00, 0xCD, 0x00, 0x00, 0xCD, 0x00, 0x00, 0x01, 0xFF,
                             0x16, 0xD3, 0xFF, 0xC3, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x6C, 0x6F, 0x6C, 0x20, 0x75, 0x66, 0x00};
constexpr int kStackAt = 4;
constexpr int kRequestAt = 7;
constexpr int kStartAt = 9;
constexpr int kTickAt = 12;
constexpr int kJumpAt = 20;
constexpr int kLoopEntry = 11;

// Mahjong Gakuen's own loop at 0003h: LD SP,0EE40h / LD A,00h / CALL 7803h;
// at 000Bh: CALL 7800h / OUT (0FFh),A / JP 000Bh.
constexpr uint8_t kGakuenLoop[] = {0x31, 0x40, 0xEE, 0x3E, 0x00, 0xCD, 0x03, 0x78,
                                   0xCD, 0x00, 0x78, 0xD3, 0xFF, 0xC3, 0x0B, 0x00};

void PutWord(uint8_t* at, uint16_t w) {
  at[0] = static_cast<uint8_t>(w);
  at[1] = static_cast<uint8_t>(w >> 8);
}

}  // namespace

SS_BOARD_FACTORY(Mitchell2413Driver, kTag, kSubtypes, kRecords);

Mitchell2413Driver::Mitchell2413Driver() : ssBoardDriver(kCpuClock), code_(new uint8_t[kCodeSize]()), pcm_(new uint8_t[kPcmSize]()) {
  opll_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki_ = Own(new ssMSM6295());
  tick_ = OwnTimer(kTickTimerId, kTickPeriod);
}

void Mitchell2413Driver::WriteLoop() {
  uint8_t* code = code_.get();
  if (game_ == 0) {
    code[0] = 0x00;
    std::memcpy(code + 3, kGakuenLoop, sizeof(kGakuenLoop));
    std::memset(code + 0x13, 0, 0x10);
    return;
  }
  const MitchellGame& g = kGames[game_];
  uint8_t* p = code + g.at;
  std::memcpy(p, kLoop, sizeof(kLoop));
  PutWord(p + kStackAt, g.stack);
  p[kRequestAt] = static_cast<uint8_t>(stop_code_);
  PutWord(p + kStartAt, g.start);
  PutWord(p + kTickAt, g.tick);
  if (game_ == kBaseball) {
    PutWord(p + kJumpAt, static_cast<uint16_t>(g.at + kLoopEntry));
    code[0x0000] = 0xFB;
    code[0x6F3F] = 0xFF;
  }
}

bool Mitchell2413Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("YM2413", "MSM6295", "");
  }
  game_ = ssBoardOptionOr(config, "subtype", -1);
  const int opll_mix = ssBoardOptionOr(config, "opll_mix", 256);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 48);
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // A game number outside the table runs the program as loaded.
  if (game_ >= 0 && game_ < static_cast<int>(std::size(kGames))) {
    if (info) info->SetTitle(kGames[game_].board_title);
    stop_code_ = game_ == kDokaben ? ssBoardOptionOr(config, "stopcode", kStopCodeDefault) : kGames[game_].stop_code;
    WriteLoop();
  }

  cpu_.Init(&z80_info, &mitchell2413_irq_ack);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_.get());
  cpumem_map_ram(kRamStart, kRamStart + kRamSize - 1, ram_);
  cpumem_set_port_read(&mitchell2413_port_read);
  cpumem_set_port_write(&mitchell2413_port_write);
  cpumem_finish_map();
  opened_ = true;
  mitchell2413_port_write(2, 0);  // bank 0
  cpu_.Reset();

  task.StartChip(opll_, opll_mix, kOpllClock, false);
  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_.get(), kPcmSize);
  return true;  // no boot run: the loop starts with the first Update
}

// The tick timer only bounds the slices.
void Mitchell2413Driver::OnTimer(int) {}

// A code below 0x80 becomes the loop's request byte; one above starts an
// MSM6295 phrase directly. Either way the program starts over on clear RAM.
bool Mitchell2413Driver::Play(int code) {
  uint8_t* c = code_.get();
  if (code < 0x80) {
    c[0x0001] = 0xED;
    c[0x0007] = static_cast<uint8_t>(code & 0x7F);
    if (game_ == kBaseball) c[kGames[kBaseball].at + kRequestAt] = static_cast<uint8_t>(code & 0x7F);
  } else {
    c[0x0001] = 0x78;
    oki_->Write(0, 0x40);
    oki_->Write(0, static_cast<uint8_t>(code | 0x80));
    oki_->Write(0, 0x80);
  }
  std::memset(ram_, 0, sizeof(ram_));
  cpu_.Reset();
  return true;
}

bool Mitchell2413Driver::Stop() { return Play(stop_code_); }

// Only 32 banks exist: higher values wrap onto them rather than reaching
// past the code region.
void Mitchell2413Driver::SelectBank(int value) {
  bank_ = value & (kBanks - 1);
  const uint8_t* bank = code_.get() + kBankBase + bank_ * kBankSize;
  cpumem_map_rom(0x8000, 0xBFFF, bank);
}

int mitchell2413_irq_ack(int line) {
  Mitchell2413Driver* d = Mitchell2413Driver::instance_;
  return d ? d->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF;
}

uint8_t mitchell2413_port_read(uint16_t port) {
  Mitchell2413Driver* d = Mitchell2413Driver::instance_;
  if (!d) return 0xFF;
  const int p = port & 0xFF;
  if (p == kOkiPort) return 1;
  return d->latches_[p];
}

void mitchell2413_port_write(uint16_t port, uint8_t value) {
  Mitchell2413Driver* d = Mitchell2413Driver::instance_;
  if (!d) return;
  const int p = port & 0xFF;
  const bool baseball = d->game_ == Mitchell2413Driver::kBaseball;
  switch (p) {
    case 0:
      if (baseball) d->SelectBank(value & 0x1F);
      break;
    case 2: d->SelectBank(value); break;
    case 3: case 4: d->opll_->Write(p & 1, value); break;
    case kOkiPort: d->oki_->Write(0, value); break;
    case 6: case 7:
      if (baseball) d->opll_->Write(p & 1, value);
      break;
    case kSliceEndPort: d->cpu_.EndSlice(); break;
    default: break;
  }
  d->latches_[p] = value;
}
