/*
 * Runs three Z80 sound boards from one class, told apart by variant_, which Create derives from
 * the title's subtype. Open loads the regions, maps memory and ports and makes the variant's
 * chips; FinishStart then gives the program its boot cycles. Play puts a command into latch_ and
 * announces it by NMI, and the program reads it back through PortRead. The static handlers reach
 * the board through instance_ and use its chip pointers as they are, so Open must finish before
 * the program runs.
 */
#include "drivers/face/sandscorpion_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2610.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kFace = "face";
constexpr const char* kWintechno = "wintechno";
// The order follows Variant: Create adds one to the matching index, so "nost" at index 1 becomes
// 2, kNostradamus.
constexpr const char* kFaceSubtypes[] = {"sandscrp", "nost"};
constexpr const char* kWintechnoSubtypes[] = {"mcatadv"};

// The option defaults appear again in Open's ssBoardOptionOr calls; a change has to be made in
// both places.
#define FACE_OPNB_ROW(family, subtype, title)                                                     \
  {family, subtype, {title}, {{"code", "program code"}, {"adpcm", "ADPCM data"}},                 \
   {{"opnb_mix", 256, "YM2610 mixing level"}, {"ssg_mix", 192, "YM2610 mixing level"},             \
    {"fm_mix", 0, "YM2610(FM) mixing level"}, {"adpcma_mix", 0, "YM2610(ADPCM-A) mixing level"},  \
    {"adpcmb_mix", 0, "YM2610(ADPCM-B) mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    {kFace,
     "sandscrp",
     {"SAND SCORPION"},
     {{"code", "program code"}, {"adpcm", "ADPCM data"}},
     {{"opn_mix", 256, "YM2203 mixing level"},
      {"ssg_mix", 192, "YM2203(SSG) mixing level"},
      {"pcm_mix", 256, "MSM6295 mixing level"}}},
    FACE_OPNB_ROW(kFace, "nost", "NOSTRADAMUS"),
    FACE_OPNB_ROW(kWintechno, "mcatadv", "MAGICAL CAT ADV"),
    {},
};
#undef FACE_OPNB_ROW

struct Board {
  const char* title;
  uint8_t code_port;
  int stop_code;
};
// Indexed by variant_ - 1, so the rows keep the order of Variant.
constexpr Board kBoards[] = {
    {"SAND SCOPION", 0x07, 0x80},
    {"NOSTRADAMUS", 0x80, 0x10},
    {"MAGICAL CAT ADV", 0x80, 0x00},
};

// Magical Cat Adventure's first command after the first boot slice.
constexpr uint8_t kMagicalCatStart = 0xEF;

}  // namespace

void SandScorpionDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kFace, &SandScorpionDriver::Create, kRecords);
  registry.Register(kWintechno, &SandScorpionDriver::Create, kRecords);
}

ssSoundDriver* SandScorpionDriver::Create(ssIfDriverConfig* config) {
  int variant = ssBoardMatchSubtype(config, kFace, kFaceSubtypes, std::size(kFaceSubtypes)) + 1;
  // Zero means the face list had no match. The wintechno list holds one subtype, so index 0 is its
  // only match.
  if (variant == 0 && ssBoardMatchSubtype(config, kWintechno, kWintechnoSubtypes, std::size(kWintechnoSubtypes)) == 0)
    variant = kMagicalCat;
  if (variant == 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new SandScorpionDriver(variant); });
}

// Every memory starts cleared, so what no item fills reads as zero.
SandScorpionDriver::SandScorpionDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {
  // Ports read as 0xFF until written, except 0x80, the code latch of Nostradamus and Magical Cat,
  // which reads as 0 before the first code.
  std::memset(latch_, 0xFF, sizeof(latch_));
  latch_[0x80] = 0;
}

SandScorpionDriver::~SandScorpionDriver() { instance_ = nullptr; }

bool SandScorpionDriver::IsDeferredStart(ssIfDriverConfig*) { return true; }

uint8_t SandScorpionDriver::CodePort() const { return kBoards[variant_ - 1].code_port; }

bool SandScorpionDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"adpcm", adpcm_.get(), kAdpcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrictArchive))
    return false;
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);

  cpu_.Init(&z80_info, &SandScorpionDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  if (variant_ == kMagicalCat) {
    // Bank 1 begins at 1 * 0x4000, so the program first shows unbroken from 0x0000 to 0xBFFF; bank
    // 2, at 0x8000, does the same for the other boards.
    cpumem_map_rom(0x0000, 0x3FFF, code_.get());
    MapBank(0x4000, 0xBFFF, 1);
  } else {
    cpumem_map_rom(0x0000, 0x7FFF, code_.get());
    MapBank(0x8000, 0xBFFF, 2);
  }
  cpumem_map_ram(0xC000, 0xDFFF, image_.get() + 0xC000);
  if (variant_ == kMagicalCat) {
    // The range spans the YM2610 at 0xE000-0xE003 and the bank register at 0xF000; between them
    // reads give 0xFF and writes do nothing.
    cpumem_install_read(0xE000, 0xF000, &SandScorpionDriver::ReadHandler);
    cpumem_install_write(0xE000, 0xF000, &SandScorpionDriver::WriteHandler);
  }
  cpumem_set_port_read(&SandScorpionDriver::PortRead);
  cpumem_set_port_write(&SandScorpionDriver::PortWrite);
  StartCpu();

  if (info) info->SetTitle(kBoards[variant_ - 1].title);
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", 0);
  if (variant_ == kSandScorpion) {
    if (info) info->SetChipNames("YM2203", "MSM6295", "");
    opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
    opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_->SetIrqTarget(this, kBoardFmIrqRelease);
    opn_->SetVolume(0, 0, ssBoardOptionOr(config, "opn_mix", 256));
    opn_->SetVolume(1, 0, ssBoardOptionOr(config, "ssg_mix", 192));
    task.AddChip(opn_);

    oki_ = Own(new ssMSM6295());
    task.StartChip(oki_, ssBoardOptionOr(config, "pcm_mix", 256), kOkiRate, adpcm_.get(), kAdpcmSize);
  } else {
    if (info) info->SetChipNames("YMF286", "", "");
    opnb_ = Own(ssYM2610::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2610::kYMF286, SS_ENGINE_SETTING, task.GetChipSettings()));
    opnb_->Init(kOpnbClock, task.GetSettings().effective_sampling_rate(), adpcm_.get(), kAdpcmSize, nullptr, 0);
    opnb_->SetIrqTarget(this, kBoardFmIrqRelease);
    opnb_->SetVolume(0, 0, ssBoardOptionOr(config, "opnb_mix", 256));
    opnb_->SetVolume(1, 0, ssBoardOptionOr(config, "ssg_mix", 192));
    opnb_->SetPartVolume(0, fm_mix);
    opnb_->SetPartVolume(2, ssBoardOptionOr(config, "adpcma_mix", 0));
    opnb_->SetPartVolume(3, ssBoardOptionOr(config, "adpcmb_mix", 0));
    task.AddChip(opnb_);
  }
  return true;
}

// Holds the lock throughout: a code that arrives meanwhile waits for the
// boot to end.
bool SandScorpionDriver::FinishStart() {
  auto guard = LockGuard();
  if (opnb_) opnb_->UploadAdpcmToRealChip(adpcm_.get(), kAdpcmSize, nullptr, 0, ssSoundTask::GetInstance());
  cpu_.Execute(kFirstBootCycles);
  if (variant_ == kMagicalCat) {
    // Stored straight into the latch, since WritePort ignores 0x80 on this board. The first slice,
    // 50 ms at 4 MHz, has run by now; the second, 25 ms, gives the program time to take the
    // command.
    latch_[0x80] = kMagicalCatStart;
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  }
  cpu_.Execute(kSecondBootCycles);
  return true;
}

// Banks step by 16 KB whatever the window size, so in Magical Cat's 32 KB window neighbouring
// banks overlap by half. The range is not checked here; the callers' masks keep it inside code_.
// Nostradamus's highest bank, 15, covers 0x3C000-0x3FFFF, the end of the 256 KB.
void SandScorpionDriver::MapBank(uint16_t start, uint16_t end, uint32_t bank) {
  const uint8_t* bytes = code_.get() + bank * kBankSize;
  cpumem_map_rom(start, end, bytes);
}

void SandScorpionDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);
}

bool SandScorpionDriver::Play(int code) {
  // The latch is filled before the NMI so that the program's handler finds the new code. Only the
  // low byte is kept, and a code sent before the last one is read replaces it.
  latch_[CodePort()] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool SandScorpionDriver::Stop() { return Play(kBoards[variant_ - 1].stop_code); }

uint8_t SandScorpionDriver::ReadPort(uint8_t p) {
  if (variant_ == kSandScorpion && (p == 2 || p == 3)) return opn_->Read(p - 2);
  // Nostradamus reads the chip at ports 4-7 but writes it at 0-3, so a read of port 6 reaches the
  // chip's address 2.
  if (variant_ == kNostradamus && p >= 4 && p <= 7) return opnb_->Read(p - 4);
  return latch_[p];
}

void SandScorpionDriver::WritePort(uint8_t p, uint8_t v) {
  if (variant_ == kSandScorpion) {
    if (p == 0) MapBank(0x8000, 0xBFFF, v & 7);
    else if (p == 2 || p == 3) opn_->Write(p - 2, v);
    else if (p == 4) oki_->Write(0, v);
  } else {
    if (p == 0x80) return;  // the code latch keeps its value
    if (variant_ == kNostradamus && p <= 3) opnb_->Write(p, v);
    else if (variant_ == kNostradamus && p == 0x40) MapBank(0x8000, 0xBFFF, v & 0x0F);
  }
  latch_[p] = v;
}

// The Z80 also drives the upper address lines during port accesses, so only the low byte names the
// port.
uint8_t SandScorpionDriver::PortRead(uint16_t port) { return instance_ ? instance_->ReadPort(port & 0xFF) : 0xFF; }

void SandScorpionDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(port & 0xFF, value);
}

uint32_t SandScorpionDriver::ReadHandler(uint32_t address) {
  const uint16_t a = static_cast<uint16_t>(address);
  if (instance_ && a >= 0xE000 && a <= 0xE003) return instance_->opnb_->Read(a & 3);
  return 0xFF;
}

// F000h banks 32 KB at 4000h-BFFFh.
void SandScorpionDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  if (a >= 0xE000 && a <= 0xE003) instance_->opnb_->Write(a & 3, v);
  else if (a == 0xF000) instance_->MapBank(0x4000, 0xBFFF, v & 7);
}
