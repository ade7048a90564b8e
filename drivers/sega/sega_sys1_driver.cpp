#include "drivers/sega/sega_sys1_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"system1", "suprloco", "starjack", "gardia"};
constexpr int kPsgMix = 170;

// All four subtypes list the same two mixing levels.
const ssDriverTypeRecord kRecords[] = {
    {kTag, "system1", {"SEGA SYSTEM-1", "WONDER BOY II MONSTER LAND", "etc..."}, {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489A mixing level"}, {"dcsg2_mix", kPsgMix, "SN76489A mixing level"}}},
    {kTag, "suprloco", {"SUPER LOCOMOTIVE"}, {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489A mixing level"}, {"dcsg2_mix", kPsgMix, "SN76489A mixing level"}}},
    {kTag, "starjack", {"STAR JACKER"}, {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489A mixing level"}, {"dcsg2_mix", kPsgMix, "SN76489A mixing level"}}},
    {kTag, "gardia", {"GARDIA", "NOBORANKA"}, {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489A mixing level"}, {"dcsg2_mix", kPsgMix, "SN76489A mixing level"}}},
    {},
};

// Indexed by Variant, so the rows must keep the enum's order, which is also that of kSubtypes.
constexpr SegaSys1Driver::VariantSpec kVariants[] = {
    {"SEGA SYSTEM1", 2000000, 4000000},
    {"SUPER LOCOMOTIVE", 4000000, 2000000},
    {"STAR JACKER", 2500000, 1250000},
    {"GARDIA", 2000000, 2000000},
};

// Each channel at attenuation 15.
constexpr uint8_t kSilence[] = {0x9F, 0xBF, 0xDF, 0xFF};

}  // namespace

const SegaSys1Driver::VariantSpec& SegaSys1Driver::Spec(int variant) {
  // An index outside the table, such as -1 or 4, gets the System 1 row.
  return kVariants[variant >= 0 && variant < static_cast<int>(std::size(kVariants)) ? variant : 0];
}

SS_BOARD_FACTORY_INDEXED(SegaSys1Driver, kTag, kSubtypes, kRecords, 0);

SegaSys1Driver::SegaSys1Driver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  // The objects are handed to Own; the members are plain pointers, and this class deletes none of
  // them.
  for (ssSN76496*& psg : psg_) psg = Own(new ssSN76496(ssSN76496::kSN76489A));
  tick_ = OwnTimer(kTickTimerId, kTickPeriod);
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool SegaSys1Driver::Open(ssIfDriverConfig* config) {
  const VariantSpec& spec = Spec(variant_);
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), spec.title, driver_cpu::kZ80, driver_cpu::kNone, "SN76489A x2");
  // Every code item is read at the image's start, whatever its offset; a
  // later one overwrites an earlier. Without the archives Open fails with
  // no error kind.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &SegaSys1Driver::AcknowledgeIrq);
  // Opcode fetches see the image over the whole 64 KB, while data accesses see only what the other
  // rows map. Both RAM rows point at the same 2 KB, so a byte written at 0x8801 reads back at
  // 0x8001.
  const Z80MapRow rows[] = {
      {0x0000, 0xFFFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x7FFF, Z80MapRow::kRead, image_},
      {kRamStart, kRamStart + kRamSize - 1, Z80MapRow::kData, image_ + kRamStart},
      {kRamMirror, kRamMirror + kRamSize - 1, Z80MapRow::kData, image_ + kRamStart},
      {kPsg1Address, kPsg1Address + 3, Z80MapRow::kNone, nullptr, nullptr, &SegaSys1Driver::Psg1Write},
      {kPsg2Address, kPsg2Address + 3, Z80MapRow::kNone, nullptr, nullptr, &SegaSys1Driver::Psg2Write},
      {kLatchAddress, kLatchAddress, Z80MapRow::kNone, nullptr, &SegaSys1Driver::LatchRead},
      {kLatchMirror, kLatchMirror, Z80MapRow::kNone, nullptr, &SegaSys1Driver::LatchRead},
  };
  MapZ80(rows, std::size(rows), &SegaSys1Driver::PortRead, &SegaSys1Driver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  const int mixes[2] = {ssBoardOptionOr(config, "dcsg1_mix", kPsgMix), ssBoardOptionOr(config, "dcsg2_mix", kPsgMix)};
  // Star Jacker, for example, runs its chips at 2.5 MHz and 1.25 MHz.
  const uint32_t clocks[2] = {spec.psg1_clock, spec.psg2_clock};
  for (int i = 0; i < 2; ++i) {
    task.StartChip(psg_[i], mixes[i], clocks[i]);
  }
  // The panel's memory view shows the first 512 bytes of the RAM.
  view_->SetMemory(image_ + kRamStart, kViewSize);
  task.AddChip(view_);

  // At 4 MHz this is 12.5 ms of Z80 time, which lets the program set itself up before the first
  // code.
  cpu_.Execute(kBootCycles);
  return true;
}

void SegaSys1Driver::OnTimer(int id) {
  // Other timer ids are ignored.
  if (id == kTickTimerId) cpu_.PulseLine(0);
}

// The code goes to the latch and to the image byte under it (what an opcode
// fetch there sees); the NMI tells the program. No cycles run here.
bool SegaSys1Driver::Play(int code) {
  latch_ = static_cast<uint8_t>(code);
  image_[kLatchAddress] = latch_;
  // Pulsed last, so that the NMI routine finds the new code in the latch.
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

// Both chips silenced, then the program restarted from reset.
bool SegaSys1Driver::Stop() {
  // Resetting the CPU does not quiet the PSGs, which would hold their last tones until written
  // again. Each byte sets one channel's volume: 0xBF is binary 1 01 1 1111, channel 1 at
  // attenuation 15, which is off.
  for (ssSN76496* psg : psg_)
    for (uint8_t b : kSilence) psg->Write(b);
  // RAM, latch and ports are not cleared here; the program starts over with what they hold.
  cpu_.Reset();
  cpu_.Execute(kBootCycles);
  return true;
}

// The address is ignored, since the latch and its mirror share this handler.
uint32_t SegaSys1Driver::LatchRead(uint32_t) { return instance_ ? instance_->latch_ : 0xFF; }

// All four mapped addresses reach the same chip, which has a single write port.
void SegaSys1Driver::Psg1Write(uint32_t, uint32_t value) {
  if (instance_) instance_->psg_[0]->Write(static_cast<uint8_t>(value));
}

void SegaSys1Driver::Psg2Write(uint32_t, uint32_t value) {
  if (instance_) instance_->psg_[1]->Write(static_cast<uint8_t>(value));
}

// Ports are plain storage that returns the last byte written, 0 at first. A Z80 puts a register on
// the upper half of the port address, so only the low byte counts: 0x1240 is port 0x40.
uint8_t SegaSys1Driver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void SegaSys1Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

// On a Z80 in interrupt mode 0, 0xFF is RST 38h, which goes to the same address as mode 1.
int SegaSys1Driver::AcknowledgeIrq(int line) { return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF; }
