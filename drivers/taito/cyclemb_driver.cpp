#include "drivers/taito/cyclemb_driver.h"

#include <zlib.h>

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"cyclemb"};
constexpr int kOpnMix = 96;
constexpr int kSsgMix = 224;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "cyclemb",
     {"CYCLE MAABOU", "SKY DESTROYER"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203(FM) mixing level"}, {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"}}},
    {},
};

// The YM2203's timers reach no processor line on this board.
constexpr int kOpnTimerA = 2;
constexpr int kOpnTimerB = 3;

// What each known program gets: its title, its stop code and the three
// bytes cleared to skip its wait for the main processor.
struct Game {
  uint32_t crc;
  const char* title;
  uint32_t stop_code;
  uint16_t wait_patch;
};
constexpr Game kGames[] = {
    {CycleMaabouDriverDriver::kCycleMaabouCrc, "CYCLE MAABOU", 128, 0x0282},
    {CycleMaabouDriverDriver::kSkyDestroyerCrc, "SKY DESTROYER", 187, 0x0286},
};
constexpr uint16_t kRetPatch = 0x0028;       // a RET
constexpr uint16_t kCommonPatch = 0x0A36;    // three bytes cleared on both
// The DI comes first so that the tick's interrupt cannot wake the HALT; the JR jumps to itself
// should execution get past it.
constexpr uint8_t kHalt[] = {0xF3, 0x76, 0x18, 0xFE};  // DI / HALT / JR $
constexpr uint8_t kTakenPort = 0x40;
constexpr uint8_t kStatusPort = 0x41;
constexpr uint8_t kTakenValue = 0xF0;

constexpr double kTickPeriod = 1.0 / 60.0;

}  // namespace

SS_BOARD_FACTORY(CycleMaabouDriverDriver, "taito", kSubtypes, kRecords);

// Ports the program has not written read as 0xFF.
CycleMaabouDriverDriver::CycleMaabouDriverDriver() : Z80VectorBoard(kCpuClock) { std::memset(ports_, 0xFF, sizeof(ports_)); }

bool CycleMaabouDriverDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("YM2203", "", "");
  }
  // The loader keeps each item inside the image from its load offset on.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;
  // The checksum is taken before the image is altered, because the halt code and the patches below
  // would change the bytes it identifies.
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, image_, kCrcSpan));
  const Game* game = nullptr;
  for (const Game& g : kGames)
    if (g.crc == crc) game = &g;
  // For an unknown image these four bytes replace the start of the program, where the Z80 begins
  // after reset, so unrecognised code is not run.
  if (!game) std::memcpy(image_, kHalt, sizeof(kHalt));

  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, image_},
      {0x6000, 0x6FFF, Z80MapRow::kData, image_ + 0x6000},
  };
  StartZ80(rows, 0xFF, &CycleMaabouDriverDriver::PortRead, &CycleMaabouDriverDriver::PortWrite);  // every interrupt answers 0xFF

  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, opn_mix);
  // Output 0 carries the FM part; outputs 1 to 3 are the three SSG channels, which share one
  // level.
  for (int output = 1; output <= 3; ++output) opn_->SetVolume(output, 0, ssg_mix);
  task.AddChip(opn_);

  tick_ = OwnTimer(kTickId, kTickPeriod);

  // The stop code stays 0 for an unknown image.
  stop_code_ = 0;
  if (game) {
    if (info) info->SetTitle(game->title);
    // Three zero bytes are three NOPs, so execution runs straight through the place where the game
    // would wait. For CYCLE MAABOU they cover 0x0282 to 0x0284. The mapped ROM is image_ itself,
    // so the processor sees the change at once.
    std::memset(image_ + game->wait_patch, 0, 3);
    stop_code_ = game->stop_code;
    // The byte 0xC9 is RET: a call to 0x0028, which is also where RST 28h goes, returns
    // immediately.
    image_[kRetPatch] = 0xC9;
    std::memset(image_ + kCommonPatch, 0, 3);
  }
  return true;
}

void CycleMaabouDriverDriver::OnTimer(int id) {
  if (id == kTickId) cpu_.SetLine(0, CPU_LINE_HOLD);
}

bool CycleMaabouDriverDriver::Play(int code) {
  // The low byte is kept, so 0x185 is delivered as 0x85. The separate mark lets 0 be a code like
  // the others. A code not yet read is replaced by the next one.
  latch_ = static_cast<uint32_t>(code) & 0xFF;
  taken_ = false;
  return true;
}

uint8_t CycleMaabouDriverDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  CycleMaabouDriverDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p <= 1) return d.opn_->Read(p);
  if (p == kTakenPort) {
    // A code is handed over once. The first read after Play returns it, and later reads give 0x40
    // until the next Play.
    if (d.taken_) return kTakenPort;
    d.taken_ = true;
    return static_cast<uint8_t>(d.latch_);
  }
  // The status reads as 1 whatever the program has written there, so a loop that polls it sees the
  // same answer each time.
  if (p == kStatusPort) return 1;
  return d.ports_[p];
}

void CycleMaabouDriverDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  CycleMaabouDriverDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  d.ports_[p] = value;
  if (p <= 1) d.opn_->Write(p, value);
  // Writing 0xF0 to port 0x41 marks the latch as taken, which also discards a code the program has
  // not read yet.
  if (p == kStatusPort && value == kTakenValue) d.taken_ = true;
}
