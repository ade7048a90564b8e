/*
 * Runs the Z80 sound program of two Raizing boards, with the variant number choosing sizes,
 * clocks, bank masks and the way a command is handed over. Variant 1 gets its command in two
 * polled RAM bytes; variant 2 gets it in a latch with an interrupt that stays asserted until the
 * program reads the latch. Open loads, maps, resets, starts the chips and then performs a short
 * boot exchange, in that order. Play runs StopSequence before it delivers the new code. The driver
 * and the bus handlers meet in image_, which is indexed by Z80 address.
 */
#include "drivers/raizing/raizing_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/raizing/raizing_banks.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "raizing";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"mahou", "bgaregga"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "mahou", {"MAHOU DAISAKUSEN", "SHIPPUU MAHOU DAISAKUSEN"},
     {{"code", "program code", {"bit.8 means bank number of ADPCM data"}}, {"adpcm", "ADPCM data"}}, {}},
    {kTag, "bgaregga", {"BATTLE GAREGGA"}, {{"code", "program code"}, {"adpcm", "ADPCM data"}}, {}},
    {},
};

// Per variant (index variant - 1).
constexpr const char* kTitles[] = {"MAHOU DAISAKUSEN", "BATTLE GAREGGA"};
constexpr size_t kAdpcmSizes[] = {0x80000, 0x100000};
// Each mask spans one bank: 0x3FFFF covers the 256 KB halves that kMahouUpperBank tells apart,
// 0xFFFF the 64 KB blocks of ssRaizingBankPhrases.
constexpr uint32_t kRomMasks[] = {0x3FFFF, 0xFFFF};
constexpr uint32_t kOpmClocks[] = {3375000, 4000000};
constexpr uint32_t kOkiRates[] = {7575, 15151};

constexpr int kOpmMix = 160;
constexpr int kPcmMix = 256;
constexpr int kVectorFF = 0xFF;
constexpr uint32_t kRegisters = 0xE000;
constexpr uint32_t kRegistersEnd = 0xE0FF;
constexpr uint32_t kPageWindow = 0x8000;
constexpr uint32_t kRamBase = 0xC000;
constexpr uint32_t kRamEnd = 0xDFFF;

// Mahou Daisakusen's command bytes in RAM, and its ADPCM bank.
constexpr uint32_t kMahouCode = 0xC000;
constexpr uint32_t kMahouFlag = 0xC001;
constexpr uint32_t kMahouUpperBank = 0x40000;
// Battle Garegga's command latch and the code its stop sends.
constexpr uint32_t kLatch = 0xE01C;
constexpr uint8_t kGareggaStop = 0xC6;
constexpr uint8_t kBootLatch = 0x55;

}  // namespace

SS_BOARD_FACTORY_INDEXED(RaizingDriver, kTag, kSubtypes, kRecords, 1);

// `variant` must be 1 or 2, because it indexes the tables above without a check. The sample buffer
// starts zeroed.
RaizingDriver::RaizingDriver(int variant)
    : variant_(variant),
      adpcm_size_(kAdpcmSizes[variant - 1]),
      adpcm_(new uint8_t[kAdpcmSizes[variant - 1]]()) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki_ = Own(new ssMSM6295());
  oki_->SetRomMask(kRomMasks[variant - 1]);
}

bool RaizingDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_ - 1], driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295");
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"adpcm", adpcm_.get(), adpcm_size_, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &RaizingDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  MapBoard();
  cpumem_set_port_read(&RaizingDriver::PortRead);
  cpumem_set_port_write(&RaizingDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  opm_->Init(kOpmClocks[variant_ - 1], task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, kOpmMix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);
  task.StartChip(oki_, kPcmMix, kOkiRates[variant_ - 1], adpcm_.get(), adpcm_size_);

  if (variant_ == kMahou) {
    cpu_.Execute(100);
    image_[kMahouFlag] = 0xFE;
    cpu_.Execute(100);
  } else {
    // The program gets 25 ms of its 4 MHz clock to boot before the latch interrupt arrives, then
    // 1000 cycles to respond to it.
    cpu_.Execute(100000);
    SendToLatch(kBootLatch);
    cpu_.Execute(1000);
  }
  return true;
}

void RaizingDriver::MapBoard() {
  cpumem_map_rom(0x0000, kPageWindow - 1, code_);
  MapPage(2);
  cpumem_map_code_ram(kRamBase, kRamEnd, image_ + kRamBase);
  // Instruction fetches in 0xE000-0xFFFF come straight from image_, while data accesses to
  // 0xE000-0xE0FF go to the handlers, since they have side effects there.
  cpumem_map_fetch(kRegisters, 0xFFFF, image_ + kRegisters);
  cpumem_install_read(kRegisters, kRegistersEnd, &RaizingDriver::HandlerRead);
  cpumem_install_write(kRegisters, kRegistersEnd, &RaizingDriver::HandlerWrite);
  cpumem_finish_map();
}

// The code is stored before the line is asserted, so the interrupt routine finds it. Vector 0xFF
// is RST 38h when the Z80 is in interrupt mode 0.
void RaizingDriver::SendToLatch(uint8_t code) {
  image_[kLatch] = code;
  vector_ = kVectorFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);  // the program clears it by reading the latch
}

// Mahou Daisakusen's stop lets the program run its stop sequence at once.
void RaizingDriver::StopSequence() {
  // The bank goes back to the lower half before the stop request is placed. kStopRunCycles is
  // three seconds of Z80 time, spent inside this call, so Play returns with that run already done.
  if (variant_ == kMahou) {
    oki_->SetBank(0, ssMSM6295::kPhrases - 1, 0);
    image_[kMahouCode] = 0x00;
    image_[kMahouFlag] = 0x01;
    cpu_.Execute(kStopRunCycles);
  } else {
    SendToLatch(kGareggaStop);
  }
}

// The stop sequence and the new command under one lock: no Update runs
// between them.
bool RaizingDriver::Play(int code) {
  StopSequence();
  if (variant_ == kMahou) {
    // Any code but 0 plays (0x100 too: the upper bank with byte 0).
    image_[kMahouCode] = static_cast<uint8_t>(code);
    // Code 0x105 stores byte 0x05, clears the flag and selects the bank at 0x40000. Code 0 sets
    // the flag to 1 and stays in the lower bank.
    const bool upper = code != 0 && (code & 0x100) != 0;
    image_[kMahouFlag] = code != 0 ? 0 : 1;
    oki_->SetBank(0, ssMSM6295::kPhrases - 1, upper ? kMahouUpperBank : 0);
  } else {
    SendToLatch(static_cast<uint8_t>(code));
  }
  return true;
}

bool RaizingDriver::Stop() {
  StopSequence();
  return true;
}

uint32_t RaizingDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  RaizingDriver& d = *instance_;
  const uint32_t a = address & 0xFFFF;
  const uint8_t low = static_cast<uint8_t>(a);
  const bool garegga = d.variant_ == kGaregga;
  switch (low) {
    case 0x00:
    case 0x01:
      return d.opm_->Read(low);
    case 0x04:
      return d.oki_->ReadStatus();
    case 0x1C:
      // Reading the latch is the acknowledge: without the clear, the interrupt would be taken
      // again as soon as the program enabled interrupts.
      if (garegga) d.cpu_.SetLine(0, CPU_LINE_CLEAR);
      return d.image_[a];
    case 0x1D:
      return garegga ? 0 : d.image_[a];
    default:
      return d.image_[a];
  }
}

void RaizingDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  RaizingDriver& d = *instance_;
  const uint32_t a = address & 0xFFFF;
  const uint8_t low = static_cast<uint8_t>(a);
  const uint8_t data = static_cast<uint8_t>(value);
  const bool garegga = d.variant_ == kGaregga;
  // The byte is kept for every register, so those without a special read case return what was last
  // written.
  d.image_[a] = data;
  switch (low) {
    case 0x00:
    case 0x01:
      d.opm_->Write(low, data);
      break;
    case 0x04:
      d.oki_->Write(4, data);
      break;
    case 0x06:
      // With 0x52, phrases 0-31 use the block at 0x20000 and phrases 32-63 the one at 0x50000;
      // register 0x08 serves phrases 64-127.
      if (garegga) ssRaizingBankPhrases(*d.oki_, 0, data);
      break;
    case 0x08:
      if (garegga) ssRaizingBankPhrases(*d.oki_, 64, data);
      break;
    case 0x0A:
      // The 128 KB program has eight pages, so 0x0A wraps to page 2.
      if (garegga) d.MapPage(data);
      break;
    case 0x0E:
      // Bit 4 moves the whole phrase table at once, replacing the bank that Play chose for the
      // command.
      if (!garegga) d.oki_->SetBank(0, ssMSM6295::kPhrases - 1, (data & 0x10) ? kMahouUpperBank : 0);
      break;
    default:
      break;
  }
}

// No device sits on the I/O ports of these boards here: they store a byte and give it back.
uint8_t RaizingDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void RaizingDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}
