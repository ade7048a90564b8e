/*
 * Runs a Z180 sound program against one YM3812, with the variant choosing the ports, chip clock,
 * mixing level and place of the code. Open loads and maps the image, sets up the chip and gives
 * the program a boot run before any code is posted. Play then only stores a byte, and the program
 * picks it up when it next polls. The static port and acknowledge handlers reach the board through
 * instance_, and chip timer events come back through OnTimer.
 */
#include "drivers/toaplan/toaplan1_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/cores/z180/z180.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "toaplan";
// Variants 0-2 in this order.
constexpr const char* kSubtypes[] = {"fireshrk", "vimana", "tekipaki"};
constexpr int kOplMix = 128, kTekiPakiOplMix = 160;
constexpr uint32_t kOplClock = 3500000, kTekiPakiOplClock = 3375000;
constexpr int kBothSides = 0x100;
constexpr int kVectorFF = 0xFF;

// Fire Shark's and Teki Paki's code ports and pending flags.
constexpr uint8_t kFireSharkFlag = 0x63, kFireSharkCode = 0xA0, kFireSharkAck = 0xB0;
constexpr uint8_t kTekiPakiFlag = 0x60, kTekiPakiCode = 0x84;
// An offset into image_, and equally the Z180's address: each mapping in Open keeps the two equal.
constexpr uint16_t kVimanaCode = 0x8000;

#define OPL_REGIONS {{"code", "program code"}}

const ssDriverTypeRecord kRecords[] = {
    {kTag, "fireshrk", {"Fire Shark", "Same! Same! Same!"}, OPL_REGIONS, {{"opl_mix", kOplMix, "YM3812 mixing level"}}},
    {kTag, "vimana", {"Vimana"}, OPL_REGIONS, {{"opl_mix", kOplMix, "YM3812 mixing level"}}},
    {kTag, "tekipaki", {"Teki Paki"}, OPL_REGIONS, {{"opl_mix", kTekiPakiOplMix, "YM3812 mixing level"}}},
    {},
};

#undef OPL_REGIONS

}  // namespace

SS_BOARD_FACTORY_INDEXED(Toaplan1Driver, kTag, kSubtypes, kRecords, 0);

Toaplan1Driver::Toaplan1Driver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  opl_ = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, kBothSides));
}

bool Toaplan1Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TOAPLAN", driver_cpu::kZ180, driver_cpu::kNone, "YM3812");
  // Items past the image's end are cut there.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z180_info, &Toaplan1Driver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x3FFF, image_);
  if (variant_ == kVimana) {
    cpumem_map_ram(0x8000, 0x87FF, image_ + 0x8000);
  }
  // The work RAM is the image's own top 512 bytes, so anything loaded there is its starting
  // content.
  cpumem_map_ram(0xFE00, 0xFFFF, image_ + 0xFE00);
  cpumem_set_port_read(&Toaplan1Driver::PortRead);
  cpumem_set_port_write(&Toaplan1Driver::PortWrite);
  StartCpu();

  const bool teki = variant_ == kTekiPaki;
  const int mix = config ? config->GetOption("opl_mix", teki ? kTekiPakiOplMix : kOplMix)
                         : (teki ? kTekiPakiOplMix : kOplMix);
  opl_->Init(teki ? kTekiPakiOplClock : kOplClock, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl_->SetVolume(0, 0, mix);
  task.AddChip(opl_);

  // At 3.5 MHz this is one emulated second. It comes after the chip's setup because the program
  // can already write to the chip while it starts up.
  cpu_.Execute(kBootCycles);
  return true;
}

void Toaplan1Driver::OnTimer(int id) {
  // Every expiry raises INT0, whatever the chip's flags say; the line falls
  // when the chip releases its interrupt.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) {
    if (id == kBoardFmTimerA)
      opl_->OnTimerA();
    else
      opl_->OnTimerB();
    // AcknowledgeIrq hands this value to the processor. In interrupt mode 0 the byte 0xFF is the
    // opcode of RST 38h.
    vector_ = kVectorFF;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  } else if (id == kBoardFmIrqRelease) {
    cpu_.SetLine(0, CPU_LINE_CLEAR);
  }
}

// There is one slot and no queue: a second code posted before the program has looked replaces the
// first.
bool Toaplan1Driver::Play(int code) {
  const uint8_t c = static_cast<uint8_t>(code & 0xFF);
  switch (variant_) {
    case kFireShark:
      ports_[kFireSharkFlag] = 1;
      ports_[kFireSharkCode] = c;
      break;
    // Vimana has no pending flag, so posting the value already in this byte changes nothing in
    // memory.
    case kVimana: image_[kVimanaCode] = c; break;
    default:
      ports_[kTekiPakiFlag] = 1;
      ports_[kTekiPakiCode] = c;
      break;
  }
  return true;
}

bool Toaplan1Driver::Stop() { return Play(254); }

int Toaplan1Driver::ChipPort(uint8_t p) const {
  switch (variant_) {
    case kFireShark: return (p == 0x80 || p == 0x81) ? (p & 1) : -1;
    case kTekiPaki: return (p == 0x82 || p == 0x83) ? (p & 1) : -1;
    // Vimana's two ports differ in bit 3: 0x87 >> 3 is 0x10, giving chip port 0, and 0x8F >> 3 is
    // 0x11, giving chip port 1.
    default: return (p == 0x87 || p == 0x8F) ? ((p >> 3) & 1) : -1;
  }
}

uint8_t Toaplan1Driver::ReadPort(uint8_t p) {
  const int chip = ChipPort(p);
  if (chip >= 0) return opl_->Read(chip);
  // On Teki Paki, fetching the code is itself the acknowledge. The code stays in its port, but the
  // flag reads 0 until the next Play. Fire Shark acknowledges with a write instead, in WritePort.
  if (variant_ == kTekiPaki && p == kTekiPakiCode) ports_[kTekiPakiFlag] = 0;
  return ports_[p];
}

void Toaplan1Driver::WritePort(uint8_t p, uint8_t d) {
  const int chip = ChipPort(p);
  if (chip >= 0)
    opl_->Write(chip, d);
  else if (variant_ == kFireShark && p == kFireSharkAck)
    ports_[kFireSharkFlag] = 0;
  // Chip writes are stored too, though ReadPort answers the chip's ports from the chip and not
  // from this copy.
  ports_[p] = d;
}

uint8_t Toaplan1Driver::PortRead(uint16_t port) {
  // The cast drops the upper half of the 16-bit port address, so 0x1280 reaches port 0x80.
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void Toaplan1Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

int Toaplan1Driver::AcknowledgeIrq(int) { return instance_ ? instance_->vector_ : kVectorFF; }
