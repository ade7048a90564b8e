/*
 * Runs a cartridge's own sound code under a small replacement for its reset and interrupt entries.
 * Open identifies the image, adds the block of title routines, installs the player and starts the
 * Z80 at address 0, where it initialises the sound and then idles. Play and Stop only fill two
 * mailbox ports. At the next frame interrupt the player takes the waiting code, hands it to the
 * game and calls the sound routine.
 */
#include "drivers/nichibutsu/myvision_driver.h"

#include <zlib.h>

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "nichibutsu";
constexpr const char* kSubtypes[] = {"myvision"};

// No type record: the title list's entry gives the files and the option.
const ssDriverTypeRecord kRecords[] = {
    {},
};

constexpr int kFrameTimerId = 1;
constexpr int kSliceTimerId = 2;
constexpr int kSliceSamples = 8;

// Each block: at +0 the title's sound initialisation (LD A,0FFh /
// LD (request),A / CALL routine / a further game call or NOPs / RET), at +0Ch
// the hand-over (LD (request),A / RET).
const MyVisionDriver::Title kTitles[] = {
    {0xFFF205AC, 0x2800, {0x3E, 0xFF, 0x32, 0xA0, 0xA7, 0xCD, 0x00, 0x28, 0xCD, 0x47, 0x03, 0xC9, 0x32, 0xA0, 0xA7, 0xC9}},
    {0x4AB8224B, 0x4800, {0x3E, 0xFF, 0x32, 0xB0, 0xA7, 0xCD, 0x00, 0x48, 0xCD, 0x44, 0x03, 0xC9, 0x32, 0xB0, 0xA7, 0xC9}},
    {0x46BF6C1F, 0x4800, {0x3E, 0xFF, 0x32, 0xA0, 0xA7, 0xCD, 0x00, 0x48, 0x00, 0x00, 0x00, 0xC9, 0x32, 0xA0, 0xA7, 0xC9}},
    {0xB7363738, 0x4800, {0x3E, 0xFF, 0x32, 0xA0, 0xA7, 0xCD, 0x00, 0x48, 0xCD, 0x47, 0x03, 0xC9, 0x32, 0xA0, 0xA7, 0xC9}},
    {0, 0, {}},
};

// The player, over the ROM's entries:
//   0000  IM 1 / CALL 6000h / EI / idle: IN A,(0F4h) / JR idle
//   0038  PUSH AF / DI / IN A,(0F6h) / CP 0FFh / JP Z,0046h /
//         IN A,(0F5h) / CALL 600Ch / (0046) CALL routine / EI / POP AF / RETI
//   0066  RETN
constexpr uint8_t kReset[] = {0xED, 0x56, 0xCD, 0x00, 0x60, 0xFB, 0xDB, 0xF4, 0x18, 0xFC};
// These 14 bytes run from 0x0038 to 0x0045, so the routine call has to start at 0x0046, which is
// also the target of the JP Z inside them. A change in length must move kRoutineCall and that
// target together. Only AF is saved, because the idle loop keeps nothing in the other registers.
constexpr uint8_t kIrqHead[] = {0xF5, 0xF3, 0xDB, 0xF6, 0xFE, 0xFF, 0xCA, 0x46, 0x00, 0xDB, 0xF5, 0xCD, 0x0C, 0x60};
constexpr uint16_t kIrqEntry = 0x0038;
constexpr uint16_t kRoutineCall = 0x0046;
constexpr uint8_t kIrqTail[] = {0xFB, 0xF1, 0xED, 0x4D};
constexpr uint8_t kNmiEntry[] = {0xED, 0x45};

}  // namespace

SS_BOARD_FACTORY(MyVisionDriver, kTag, kSubtypes, kRecords);

const MyVisionDriver::Title* MyVisionDriver::FindTitle(uint32_t crc) {
  // The zero CRC that ends the table is tested first, so a lookup of 0 gives null.
  for (const Title* t = kTitles; t->crc != 0; ++t)
    if (t->crc == crc) return t;
  return nullptr;
}

MyVisionDriver::MyVisionDriver() : Z80VectorBoard(kCpuClock) {
  // With 0xFF in the state port no code waits, so interrupts before the first Play skip the
  // hand-over.
  std::memset(ports_, 0xFF, sizeof(ports_));
  frame_timer_ = Own(new ssTimer(kFrameTimerId));
}

bool MyVisionDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MY VISION", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910");
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The CRC has to be taken before InstallPlayer, which overwrites bytes inside the identified
  // range.
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, memory_, kIdentifiedBytes));
  const Title* title = FindTitle(crc);
  if (!title) {
    SetError(kErrorText, ssBoardUnsupportedCartridge(config, "code", crc));
    return false;
  }
  sound_routine_ = title->sound_routine;
  // The block fills 0x6000-0x600F, just past the identified bytes. The player calls it at 0x6000
  // for initialisation and at 0x600C for the hand-over, so its layout is fixed.
  std::memcpy(memory_ + kTitleBlock, title->block, sizeof(title->block));

  frame_timer_->period = 1.0 / 60.0;
  frame_timer_->due = frame_timer_->current + frame_timer_->period;
  vector_ = 0xFF;

  cpu_.Init(&z80_info, &MyVisionDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x6FFF, memory_);
  cpumem_map_ram(0xA000, 0xA7FF, memory_ + 0xA000);
  cpumem_finish_map();
  cpumem_set_port_read(&MyVisionDriver::PortRead);
  cpumem_set_port_write(&MyVisionDriver::PortWrite);
  opened_ = true;

  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 128);
  psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 1, task.GetChipSettings()));
  task.StartChip(psg_, psg_mix, kPsgClock, 0, 0);

  slice_timer_ = Own(new ssTimer(kSliceTimerId));
  // Eight output samples: at 48000 Hz this is 1/6000 s.
  slice_timer_->period = double(kSliceSamples) / task.GetSettings().effective_sampling_rate();
  slice_timer_->due = slice_timer_->current + slice_timer_->period;

  InstallPlayer(sound_routine_);
  cpu_.Reset();
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, 0x0000);
  // The stack grows down from the end of the mapped RAM, which also holds the request byte at
  // 0xA7A0 or 0xA7B0.
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_SP, kStackTop);
  return true;
}

void MyVisionDriver::InstallPlayer(uint16_t sound_routine) {
  // The idle jump's offset 0xFC is -4, counted from address 10, so it returns to the IN at address
  // 6.
  std::memcpy(memory_, kReset, sizeof(kReset));
  std::memcpy(memory_ + kIrqEntry, kIrqHead, sizeof(kIrqHead));
  // The Z80 takes the address low byte first: 0x2800 becomes CD 00 28.
  const uint8_t call[] = {0xCD, static_cast<uint8_t>(sound_routine), static_cast<uint8_t>(sound_routine >> 8)};
  std::memcpy(memory_ + kRoutineCall, call, sizeof(call));
  std::memcpy(memory_ + kRoutineCall + sizeof(call), kIrqTail, sizeof(kIrqTail));
  std::memcpy(memory_ + 0x0066, kNmiEntry, sizeof(kNmiEntry));
}

void MyVisionDriver::Update(double step_seconds, double) {
  // Adding 0.5 rounds to the nearest cycle: a step of 1/60 s gives 59659.
  cpu_.Execute(static_cast<int>(kCpuClock * step_seconds + 0.5));
}

void MyVisionDriver::OnTimer(int id) {
  if (id == kFrameTimerId) cpu_.PulseLine(0);
}

bool MyVisionDriver::Play(int code) {
  // The mailbox holds one code, so a second Play before the next interrupt replaces the first.
  ports_[kStatePort] = 0x00;
  ports_[kCodePort] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool MyVisionDriver::Stop() {
  // Code 0xFF is the games' silence request.
  ports_[kCodePort] = 0xFF;
  // The state must still say that a code waits, or the player would never pass the 0xFF on.
  ports_[kStatePort] = 0x00;
  return true;
}

uint8_t MyVisionDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  MyVisionDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case 0x02:
      return d.psg_ ? d.psg_->Read() : 0xFF;
    case 0xF4:
      // The idle loop: the running execute call ends here.
      d.cpu_.EndSlice();
      return 0xFF;
    case kCodePort:
      // Reading the code marks it as taken, so each request reaches the game once while the sound
      // routine goes on running every frame.
      d.ports_[kStatePort] = 0xFF;
      return d.ports_[kCodePort];
    default:
      return d.ports_[p];
  }
}

void MyVisionDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  MyVisionDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  d.ports_[p] = value;
  // The chip exists only once Open has made it; the shadow copy is kept either way.
  if (p <= 0x02 && d.psg_) d.psg_->Write(p, value);
}
