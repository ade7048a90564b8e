/*
 * Plays sounds by running the board's own Z80 program against emulated sound chips, with a table
 * giving each variant its title, interrupt rate and stop code. The constructor creates the chips
 * and the interrupt timer; Open loads the program, maps memory, starts the CPU and attaches the
 * chips. Play and Stop just store a byte in image_ at kLatch, which the program picks up through
 * LatchRead as it runs. Its chip writes come back through WriteHandler, which finds the driver
 * through the static instance_.
 */
#include "drivers/capcom/exedexes_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
constexpr const char* kSubtypes[] = {"exedexes", "vulgus"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "exedexes", {"EXED EXES"}, {{"code", "program code"}}, {}},
    {kTag, "vulgus", {"VULGUS"}, {{"code", "program code"}}, {}},
    {},
};

constexpr int kIrqTimerId = 1;

struct Board {
  const char* title;
  const char* chips[2];  // the driver panel's names
  double irq_rate;  // interrupts a second
  int stop_code;
};
// Indexed by variant_, so the order must match the Variant enum and kSubtypes.
constexpr Board kBoards[] = {
    {"EXED EXES", {"AY-3-8910", "SN76489 x2"}, 240.0, 54},
    {"VULGUS", {"AY-3-8910 x2", ""}, 480.0, 8},
};

// Vulgus: cycles the program runs after an interrupt before the latch is
// cleared, so that it sees a code for one interrupt only.
constexpr int kVulgusLatchCycles = 2000;

}  // namespace

SS_BOARD_FACTORY_INDEXED(ExedexesDriver, kTag, kSubtypes, kRecords, 0);

ExedexesDriver::ExedexesDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {
  if (variant_ == kVulgus) {
    psg_c000_ = Own(ssAY8910::Create(ssAY8910::kAY8910, 0, 1, ssTaskChipSettings()));
    psg_8000_ = ssAY8910::Create(ssAY8910::kAY8910, 0, 2, ssTaskChipSettings());
  } else {
    psg_8000_ = ssAY8910::Create(ssAY8910::kAY8910, -1, 1, ssTaskChipSettings());
    sn_[0] = Own(new ssSN76496(1));  // SN76489
    sn_[1] = Own(new ssSN76496(1));
  }
  timer_ = OwnTimer(kIrqTimerId, 1.0 / kBoards[variant_].irq_rate);
  view_ = Own(new ssMemoryDump(kViewSize));
}

ExedexesDriver::~ExedexesDriver() {
  // Created without Own in both variants, so it has to be deleted here, unlike the other chips.
  delete psg_8000_;
}

bool ExedexesDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_];
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, board.chips[0], board.chips[1]);
  const int ay_mix = ssBoardOptionOr(config, "ay_mix", 128);
  const int sn_mix = ssBoardOptionOr(config, "sn_mix", 128);

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Addresses 0x4000-0x47FF appear twice: the first row lets the program read them, the second
  // sends its writes to the same bytes of image_, which makes them work RAM.
  const Z80MapRow rows[] = {
      {0x0000, 0x47FF, Z80MapRow::kRom, image_},
      {0x4000, 0x47FF, Z80MapRow::kWrite, image_ + 0x4000},
      {kLatch, kLatch, Z80MapRow::kNone, nullptr, &ExedexesDriver::LatchRead},
      {0x8000, 0x8003, Z80MapRow::kNone, nullptr, nullptr, &ExedexesDriver::WriteHandler},
      {0xC000, 0xC001, Z80MapRow::kNone, nullptr, nullptr, &ExedexesDriver::WriteHandler},
  };
  StartZ80(rows);

  for (ssAY8910* psg : {psg_8000_, psg_c000_}) {
    if (!psg) continue;
    task.StartChip(psg, ay_mix, kPsgClock, 0, 0);
  }
  for (ssSN76496* sn : sn_) {
    if (!sn) continue;
    task.StartChip(sn, sn_mix, kSnClock);
  }
  view_->SetMemory(image_ + kViewStart, kViewSize);
  task.AddChip(view_);
  return true;
}

void ExedexesDriver::OnTimer(int id) {
  if (id != kIrqTimerId) return;
  vector_ = 0x00;
  cpu_.PulseLine(0);
  if (variant_ == kVulgus) {
    // At 3 MHz and 480 interrupts a second a period is 6250 cycles, so the clear comes well before
    // the next interrupt. Exed Exes skips this and keeps its code in the latch until the next
    // Play.
    cpu_.Execute(kVulgusLatchCycles);
    image_[kLatch] = 0;
  }
}

bool ExedexesDriver::Play(int code) {
  image_[kLatch] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool ExedexesDriver::Stop() { return Play(kBoards[variant_].stop_code); }

uint32_t ExedexesDriver::LatchRead(uint32_t) { return instance_ ? instance_->image_[kLatch] : 0xFF; }

void ExedexesDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  ExedexesDriver& d = *instance_;
  const int data = static_cast<int>(value & 0xFF);
  switch (address & 0xFFFF) {
    case 0x8000:
    case 0x8001:
      // This chip exists in both variants and needs no null test; each of the others exists in one
      // only. Bit 0 of the address selects the chip's port, so 0x8001 writes port 1.
      d.psg_8000_->Write(address & 1, data);
      break;
    case 0x8002:
      if (d.sn_[0]) d.sn_[0]->Write(data);
      break;
    case 0x8003:
      if (d.sn_[1]) d.sn_[1]->Write(data);
      break;
    case 0xC000:
    case 0xC001:
      if (d.psg_c000_) d.psg_c000_->Write(address & 1, data);
      break;
    default:
      break;
  }
}
