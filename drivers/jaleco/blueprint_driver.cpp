/*
 * Runs a Z80 sound program that takes each code through the one-byte latch_. Open loads the image,
 * maps memory, starts both PSGs and lets the program boot. After that Play and Stop go through
 * Send, which stores the code and pulses the NMI, and the program fetches it through LatchPort.
 * The static bus and port handlers find the board through instance_.
 */
#include "drivers/jaleco/blueprint_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

// Variants 0 and 1 in this order.
constexpr const char* kSubtypes[] = {"blueprnt", "grasspin"};
constexpr int kPsgMix = 64;

const ssDriverTypeRecord kRecords[] = {
    {"jaleco", "blueprnt", {"BLUE PRINT", "SATURN"}, {{"code", "program code"}},
     {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {"jaleco", "grasspin", {"GRASSPIN"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

constexpr double kTickPeriod = 1.0 / 240.0;
constexpr uint8_t kBluePrintStop[] = {0x80, 0xC0};
constexpr uint8_t kGrasspinStop = 0x0C;

}  // namespace

SS_BOARD_FACTORY_INDEXED(BluePrintDriver, "jaleco", kSubtypes, kRecords, 0);


bool BluePrintDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), variant_ == kGrasspin ? "GRASSPIN" : "BLUE PRINT", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  // Each row points at the image offset equal to its CPU address, so image_ can be indexed by
  // address everywhere. The last row covers both PSGs at once, and the handlers sort out what lies
  // between them.
  const Z80MapRow rows[] = {
      {0x0000, 0x0FFF, Z80MapRow::kRom, image_},
      {0x2000, 0x2FFF, Z80MapRow::kRom, image_ + 0x2000},
      {0x4000, 0x43FF, Z80MapRow::kData, image_ + 0x4000},
      {0x6000, 0x8002, Z80MapRow::kNone, nullptr, &BluePrintDriver::HandlerRead, &BluePrintDriver::HandlerWrite},
  };
  StartZ80(rows, 0xFF, &BluePrintDriver::PortRead, &BluePrintDriver::PortWrite);

  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  for (ssAY8910*& psg : psg_) {
    psg = Own(ssAY8910::Create(0, -1, 1, task.GetChipSettings()));
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  // The program reads its codes here, so the handler must be in place before the boot cycles below
  // deliver the first one.
  psg_[0]->SetPortReadHandler(1, &BluePrintDriver::LatchPort);

  tick_ = OwnTimer(kTickId, kTickPeriod);

  // The program gets 300,000 cycles, 0.24 s at 1.25 MHz, to set itself up before its first NMI. It
  // then gets 30,000 more, 24 ms, to take the boot code.
  cpu_.Execute(kBootCycles);
  latch_ = kBootCode;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  cpu_.Execute(kSettleCycles);
  return true;
}

void BluePrintDriver::OnTimer(int id) {
  if (id == kTickId) cpu_.SetLine(0, CPU_LINE_HOLD);
}

// The latch is filled before the NMI because the program reads it in response; the other way round
// it could pick up the previous code.
void BluePrintDriver::Send(uint8_t code) {
  latch_ = code;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool BluePrintDriver::Play(int code) {
  // Only the low byte travels: 0x115 is sent as 0x15.
  Send(static_cast<uint8_t>(code));
  return true;
}

bool BluePrintDriver::Stop() {
  if (variant_ == kGrasspin) {
    Send(kGrasspinStop);
    return true;
  }
  Send(kBluePrintStop[0]);
  // The latch holds a single byte, so the program needs time to read the first code before the
  // second replaces it.
  cpu_.Execute(kSettleCycles);
  Send(kBluePrintStop[1]);
  return true;
}

uint32_t BluePrintDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  BluePrintDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0x6002 && d.psg_[0]) return d.psg_[0]->Read();
  if (a == 0x8002 && d.psg_[1]) return d.psg_[1]->Read();
  return d.image_[a];
}

void BluePrintDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  BluePrintDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  if ((a == 0x6000 || a == 0x6001) && d.psg_[0]) d.psg_[0]->Write(a & 1, data);
  if ((a == 0x8000 || a == 0x8001) && d.psg_[1]) d.psg_[1]->Write(a & 1, data);
  // Chip writes are stored here too, so reading 0x6000 gives back the last byte written there;
  // only 0x6002 and 0x8002 read a chip.
  d.image_[a] = data;
}

// The Z80 puts a full 16-bit address on the bus for port access, and the low byte is the port
// number: 0x1234 uses entry 0x34.
uint8_t BluePrintDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void BluePrintDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

uint8_t BluePrintDriver::LatchPort() { return instance_ ? instance_->latch_ : 0xFF; }
