/*
 * Two Z80 sound boards share this class, and the variant given at construction decides which chips
 * exist and how addresses are decoded. Open loads the regions, installs the handlers, starts the
 * processor and then the chips and the log. Play leaves a code in the latch cell, which the Z80
 * program collects through Read. The program's chip writes arrive in Write, and those for a YM3812
 * also go to the log.
 */
#include "drivers/konami/konami_opl_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/k007232.h"
#include "sound/chips/k051649.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variants 1 and 2.
constexpr const char* kSubtypes[] = {"hcastle", "battlantis"};
// Used in the option records only; Open falls back to kOplMix, so changing this does not alter a
// title without the option.
constexpr int kRecordOplMix = 80;
// Open's own default of "opl_mix", which a title without the option gets.
constexpr int kOplMix = 192;
constexpr int kPcmMix = 300;
constexpr int kSccMix = 150;
constexpr int kBothSides = 0x100;
constexpr uint32_t kCastleOplClock = 3579545;
constexpr uint32_t kBattlantisOplClock = 3000000;
constexpr uint32_t k007232Clock = 15600;
constexpr uint32_t kSccClock = 1789772;
// At 10 MHz this is 2 ms of the program's time, spent inside Open.
constexpr int kBattlantisBootCycles = 20000;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "hcastle",
     {"HAUNTED CASTLE", "etc..."},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opl_mix", kRecordOplMix, "YM3812 mixing level"},
      {"pcm_mix", kPcmMix, "007232 mixing level"},
      {"scc_mix", kSccMix, "051649 mixing level"}}},
    {kTag,
     "battlantis",
     {"BATTLANTIS", "etc..."},
     {{"code", "program code"}},
     {{"opl_mix", kRecordOplMix, "YM3812 mixing level"}}},
    {},
};

}  // namespace

// Variants count from 1 in the order of kSubtypes, so that array and the Variant enum must keep
// the same order.
SS_BOARD_FACTORY_INDEXED(KonamiOPLDriver, kTag, kSubtypes, kRecords, 1);

KonamiOPLDriver::KonamiOPLDriver(int variant) : ssKonamiBoard(kCpuClock), variant_(variant) {
  opl_[0] = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, kBothSides));
  if (variant_ == kBattlantis) {
    // OnTimer serves opl_[0] alone, so the second chip gets no timer ids of its own.
    opl_[1] = Own(new ssYM3812(0, 0, kBothSides));
  } else {
    k7232_ = Own(new ss007232());
    scc_ = Own(new ss051649(ss051649::kType051649));
    // Zeroed: sample memory no file fills stays silent.
    pcm_.reset(new uint8_t[kPcmSize]());
  }
}

bool KonamiOPLDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool castle = variant_ == kHauntedCastle;
  if (castle)
    ssBoardDescribe(task.GetDriverInfo(), "HAUNTED CASTLE", driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "k7232", "k51649");
  else
    ssBoardDescribe(task.GetDriverInfo(), "BATTLANTIS", driver_cpu::kZ80, driver_cpu::kNone, "YM3812 x2");
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", kOplMix);

  // On Battlantis pcm_ is null, so the count passed below is 1 and leaves "pcm" out.
  ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), true},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, castle ? 2 : 1, ssBoardErrorStyle::kLenient)) return false;

  StartImageZ80(0x8000, castle ? 0x8FFF : 0x87FF);
  cpumem_install_read(0xA000, 0xA000, &KonamiOPLDriver::ReadHandler);
  cpumem_install_write(0xA000, 0xA001, &KonamiOPLDriver::WriteHandler);
  if (castle) {
    InstallBus(0x9800, 0x98FF);
    InstallBus(0xB000, 0xB00F);
    // This address holds the 007232's bank bits here but the second YM3812 on Battlantis; Write
    // tells them apart by opl_[1].
    cpumem_install_write(0xC000, 0xC000, &KonamiOPLDriver::WriteHandler);
  } else {
    cpumem_install_read(0xC000, 0xC000, &KonamiOPLDriver::ReadHandler);
    cpumem_install_write(0xC000, 0xC001, &KonamiOPLDriver::WriteHandler);
  }
  // The cell lies in image_, but its reads need the handler so that the code is taken, not just
  // returned.
  cpumem_install_read(GetLatchAddress(), GetLatchAddress(), &KonamiOPLDriver::ReadHandler);
  StartProcessor();

  if (castle) {
    opl_[0]->Init(kCastleOplClock, task.GetSettings().effective_sampling_rate(), 1);
    ssKonamiAddChip(opl_[0], opl_mix);
    k7232_->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize, 0);
    // These banks hold until the program writes 0xC000.
    k7232_->SetBank(0, 0);
    k7232_->SetBank(1, 1);
    ssKonamiAddChip(k7232_, ssBoardOptionOr(config, "pcm_mix", kPcmMix));
    scc_->Init(kSccClock, task.GetSettings().effective_sampling_rate());
    ssKonamiAddChip(scc_, ssBoardOptionOr(config, "scc_mix", kSccMix));
    s98_ = Own(ssKonamiOpenLog(config, "hcastle", kS98TickId, S98Writer::kYM3812, kCastleOplClock, 1));
    return true;
  }
  for (int n = 0; n < 2; ++n) {
    opl_[n]->Init(kBattlantisOplClock, task.GetSettings().effective_sampling_rate(), n + 1);
    ssKonamiAddChip(opl_[n], opl_mix);
  }
  s98_ = Own(ssKonamiOpenLog(config, "battlantis", kS98TickId, S98Writer::kYM3812, kBattlantisOplClock, 2));
  // Run last, because the program can already write to the chips and the log while it boots.
  cpu_.Execute(kBattlantisBootCycles);
  return true;
}

void KonamiOPLDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA)
    opl_[0]->OnTimerA();
  else if (id == kBoardFmTimerB)
    opl_[0]->OnTimerB();
}

bool KonamiOPLDriver::Play(int code) {
  ssKonamiPostCode(cpu_, image_[GetLatchAddress()], code, vector_);
  if (code != 0) StartLog();
  return true;
}

// Code 0 does not make Play start the log again, so it stays closed.
bool KonamiOPLDriver::Stop() {
  CloseLog();
  return Play(0);
}

// The order of the tests matters: the latch, at 0xD000 or 0xE000, and 0xC000 would otherwise be
// caught by the 0xB000 test and reach the 007232.
uint8_t KonamiOPLDriver::Read(uint16_t a) {
  if (a == GetLatchAddress()) return ssKonamiTakeLatch(cpu_, image_[a], true);
  if (a == 0xA000) return opl_[0]->Read(a);
  if (a == 0xC000) return opl_[1] ? opl_[1]->Read(a) : 0xFF;
  if (a >= 0xB000) return k7232_->Read(a & 15);
  // Reads repeat every 64 bytes: 0x98A5 becomes 0x9825. Write passes the full address instead.
  return scc_->Read(0x9800 + (a & 0x3F));
}

void KonamiOPLDriver::WriteOpl(int n, uint16_t a, uint8_t d) {
  opl_[n]->Write(a, d);
  // Chip 0 is logged under 0 and chip 1 under 2; the low address bit tells register select from
  // data.
  if (s98_) s98_->Write(2 * n, a & 1, d);
}

void KonamiOPLDriver::Write(uint16_t a, uint8_t d) {
  if (a == 0xA000 || a == 0xA001) {
    WriteOpl(0, a, d);
  } else if (a == 0xC000 || a == 0xC001) {
    if (opl_[1]) {
      WriteOpl(1, a, d);
    } else {
      // Two bits for each channel: 0x06 gives channel 0 bank 2 and channel 1 bank 1.
      k7232_->SetBank(0, d & 3);
      k7232_->SetBank(1, (d >> 2) & 3);
    }
  } else if (a >= 0xB000) {
    k7232_->Write(a & 15, d);
  } else {
    scc_->Write(a, d);
  }
}
