/*
 * Plays the music of known PV-2000 cartridges by running their sound code under a small program of
 * the driver's own. Open loads the cartridge, finds its row in kTitles by CRC-32, maps the memory
 * and writes that program, whose idle loop hands the CPU back through port 0xF4. While playing,
 * the frame timer pulses the interrupt; its routine takes a waiting code from the ports, calls the
 * title's start routine and then the per-frame routine, if there is one. Bytes sent to port 0x40
 * reach the PSG and, when enabled, the S98 log.
 */
#include "drivers/casio/pv2000_driver.h"

#include <zlib.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "casio";
constexpr const char* kSubtypes[] = {"pv2000"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "pv2000", {"CASIO PV-2000"}, {{"code", "program code"}}, {{"dcsg_mix", 144, "SN76496A mixing level"}}},
    {},
};

constexpr int kFrameTimerId = 1;
constexpr int kSliceTimerId = 2;
constexpr int kS98TickId = 3;
constexpr int kSliceSamples = 8;
// 0xC000 plus this size is exactly the end of the 64 KB image, so a full read stays inside it.
constexpr uint32_t kCartridgeSize = 0x4000;
constexpr uint32_t kRamViewSize = 512;
// This one title runs its sound routine from a 12 Hz frame.
constexpr uint32_t kSlowFrameCrc = 0xC382390F;

// Start routines (copied to 0x0200): the code arrives in A; most ignore
// codes at or above a bound (CP n / RET NC), then call the game's song start.
constexpr uint8_t kStartF8C9C2D9[] = {0xFE, 0x0A, 0xD0, 0xF5, 0x21, 0x00, 0x75, 0xCD, 0x15, 0xC5, 0xCD, 0xF8,
                                      0xD3, 0xF1, 0x21, 0x1A, 0x02, 0x06, 0x00, 0x4F, 0x09, 0x7E, 0xCD, 0x41,
                                      0xD4, 0xC9, 0x20, 0x22, 0x44, 0x27, 0x4F, 0x09, 0x0A, 0x0C, 0x0D, 0x0E};
constexpr uint8_t kStartEE0D3948[] = {0xFE, 0x10, 0xD0, 0xF5, 0xCD, 0x17, 0xC1, 0xF1, 0x21, 0x00,
                                      0x76, 0x01, 0x00, 0x00, 0x4F, 0x09, 0x3E, 0x01, 0x77, 0xC9};
constexpr uint8_t kStartE5BEFCF6[] = {0xFE, 0x0D, 0xD0, 0xF5, 0xCD, 0xDD, 0xDC, 0xF1, 0xCD, 0xF2, 0xDC, 0xC9};
constexpr uint8_t kStart3C16027B[] = {0xF5, 0xCD, 0x64, 0xD7, 0xF1, 0xCD, 0xA8, 0xDA, 0xC9};
constexpr uint8_t kStartC382390F[] = {0xFE, 0x02, 0xD0, 0xF5, 0xCD, 0xD6, 0xCC, 0xF1, 0x3C, 0xCD, 0xD9, 0xCD, 0xC9};
constexpr uint8_t kStart86692C58[] = {0xCD, 0xDA, 0xD9, 0xC9};
constexpr uint8_t kStart07BF1F44[] = {0xFE, 0x06, 0xD0, 0x87, 0x87, 0x21, 0x19, 0x02, 0x06, 0x00, 0x4F, 0x09,
                                      0x5E, 0x23, 0x56, 0x23, 0xD5, 0x5E, 0x23, 0x56, 0xE1, 0xCD, 0xBB, 0xD0,
                                      0xC9, 0x25, 0xE7, 0x47, 0xE7, 0x5F, 0xE7, 0xC6, 0xE7, 0x2F, 0xE8, 0x85,
                                      0xE8, 0x1A, 0xE9, 0x66, 0xE9, 0xA5, 0xE9, 0xA5, 0xE9, 0xDA, 0xE9, 0xDA, 0xE9};
constexpr uint8_t kStart1261E766[] = {0xFE, 0x03, 0xD0, 0x87, 0x21, 0x16, 0x02, 0x06, 0x00, 0x4F,
                                      0x09, 0x5E, 0x23, 0x56, 0x62, 0x6B, 0xCD, 0x14, 0x02, 0xC9,
                                      0xE9, 0xC9, 0x5B, 0xCD, 0x13, 0xCE, 0xE0, 0xCD};
constexpr uint8_t kStartA2698C56[] = {0xFE, 0x0A, 0xD0, 0x87, 0x21, 0x15, 0x02, 0x06, 0x00, 0x4F, 0x09,
                                      0x5E, 0x23, 0x56, 0x23, 0x62, 0x6B, 0xCD, 0x81, 0xE9, 0xC9, 0xD2,
                                      0xE9, 0xFF, 0xE9, 0x10, 0xEA, 0x1C, 0xEA, 0x39, 0xEA, 0x6C, 0xEA,
                                      0xA9, 0xEA, 0xBD, 0xEA, 0xD8, 0xEA, 0xE0, 0xEA};

// start must be the array itself, since sizeof on a pointer would give the pointer's size. The
// length is stored in one byte, so a routine can have at most 255 bytes.
#define PV2000_ROW(crc, entry, start) {crc, entry, start, static_cast<uint8_t>(sizeof(start))}
const PV2000Driver::Title kTitles[] = {
    PV2000_ROW(0xF8C9C2D9, 0xD4B7, kStartF8C9C2D9), PV2000_ROW(0xEE0D3948, 0xC117, kStartEE0D3948),
    PV2000_ROW(0xE5BEFCF6, 0xC4FA, kStartE5BEFCF6), PV2000_ROW(0x3C16027B, 0xD770, kStart3C16027B),
    PV2000_ROW(0xC382390F, 0xCCD6, kStartC382390F), PV2000_ROW(0x86692C58, 0x0000, kStart86692C58),
    PV2000_ROW(0x07BF1F44, 0xF993, kStart07BF1F44), PV2000_ROW(0x1261E766, 0x0000, kStart1261E766),
    PV2000_ROW(0xA2698C56, 0x0000, kStartA2698C56), {0, 0, nullptr, 0},
};
#undef PV2000_ROW

// The driver's own program.
//   0000  IM 1 / EI / idle: IN A,(0F4h) / JR idle   (the read ends each run)
constexpr uint8_t kIdleLoop[] = {0xED, 0x56, 0xFB, 0xDB, 0xF4, 0x18, 0xFC};
//   0038  PUSH AF / DI / IN A,(0F6h) / CP 0FFh / JP Z,0046h /
//         IN A,(0F5h) / CALL 0200h / (0046) CALL entry / EI / POP AF / RETI
constexpr uint16_t kIrqRoutine = 0x0038;
// These 14 bytes fill 0x0038-0x0045, which puts the song call at 0x0046, the target of the JP Z.
// If their number changes, that address must change too.
constexpr uint8_t kIrqHead[] = {0xF5, 0xF3, 0xDB, 0xF6, 0xFE, 0xFF, 0xCA, 0x46, 0x00, 0xDB, 0xF5, 0xCD, 0x00, 0x02};
constexpr uint8_t kIrqTail[] = {0xFB, 0xF1, 0xED, 0x4D};
constexpr uint8_t kNmiRoutine[] = {0xED, 0x45};  // 0066: RETN
// 0103: OUT (40h),A / RET, the system ROM's PSG write.
constexpr uint8_t kPsgWrite[] = {0xD3, 0x40, 0xC9};

// Attenuation 15 on tone channels 0-2 and the noise channel.
constexpr uint8_t kSilence[] = {0x9F, 0xBF, 0xDF, 0xFF};

}  // namespace

SS_BOARD_FACTORY(PV2000Driver, kTag, kSubtypes, kRecords);

// Zero ends the table, so looking up a CRC of 0 finds nothing.
const PV2000Driver::Title* PV2000Driver::FindTitle(uint32_t crc) {
  for (const Title* t = kTitles; t->crc != 0; ++t)
    if (t->crc == crc) return t;
  return nullptr;
}

PV2000Driver::PV2000Driver() : ssBoardDriver(kCpuClock) {
  // ports_ has no initialiser of its own; this makes an ordinary port read 0xFF until the game
  // writes to it.
  std::memset(ports_, 0xFF, sizeof(ports_));
  ram_view_ = Own(new ssMemoryDump(kRamViewSize));
  frame_timer_ = Own(new ssTimer(kFrameTimerId));
}

// Reads the cartridge into the image and sets up its title. A "code" item is always loaded to the
// same address, so with several of them the CRC of the last one decides. With none, crc keeps the
// 0 that Open passed in, no title matches and the load fails as unsupported.
bool PV2000Driver::LoadCartridge(ssIfDriverConfig* config, uint32_t& crc) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  const std::string list = entry ? entry->archive : std::string();
  auto zip = std::make_unique<ssUnZip>();
  if (!entry || !zip->Open(list)) {
    SetError(kErrorArchiveOpen, list);
    return false;
  }
  for (const ssRomEntry& item : entry->roms) {
    if (item.type != "code") continue;
    // The cartridge window is 16 KB: a longer file keeps its first 16 KB.
    const int32_t size = zip->GetFileSize(item.file, item.crc32);
    // A negative size is carried over as the result, so a missing file and a failed read share the
    // error path below.
    const int32_t got =
        size < 0 ? size : zip->ReadFile(item.file, image_ + kCartridgeBase, kCartridgeSize, 0, item.crc32);
    if (got < 0) {
      SetError(kErrorArchiveNotFound, item.file);
      zip->Close();
      return false;
    }
    // The CRC covers just the bytes read: a shorter file is not padded, and a longer one is
    // identified by its first 16 KB.
    crc = static_cast<uint32_t>(crc32(0L, image_ + kCartridgeBase, static_cast<uInt>(got)));
  }
  zip->Close();
  const Title* title = FindTitle(crc);
  if (!title) {
    SetError(kErrorText, ssBoardUnsupportedCartridge(config, "code", crc));
    return false;
  }
  std::memcpy(image_ + kStartRoutine, title->start_routine, title->start_length);
  song_entry_ = title->song_entry;
  known_title_ = true;
  return true;
}

bool PV2000Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "CASIO PV-2000", driver_cpu::kZ80, driver_cpu::kNone, "SN76489A");
  uint32_t crc = 0;
  if (!LoadCartridge(config, crc)) return false;

  // That is one interrupt about every 59659 CPU cycles at 60 Hz, or 298295 at 12 Hz.
  frame_timer_->period = crc == kSlowFrameCrc ? 1.0 / 12.0 : 1.0 / 60.0;
  frame_timer_->due = frame_timer_->current + frame_timer_->period;

  cpu_.Init(&z80_info, &stub_return_zero<int, int>);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x3FFF, image_);
  cpumem_map_ram(0x4000, 0x40FF, image_ + 0x4000);
  cpumem_map_code_ram(0x7000, 0xBFFF, image_ + 0x7000);
  cpumem_map_rom(kCartridgeBase, 0xFFFF, image_ + kCartridgeBase);
  cpumem_finish_map();
  cpumem_set_port_read(&PV2000Driver::PortRead);
  cpumem_set_port_write(&PV2000Driver::PortWrite);
  opened_ = true;

  const int dcsg_mix = ssBoardOptionOr(config, "dcsg_mix", 144);
  // Made once the cartridge has been accepted; psg_ is null until then, which is why Stop and
  // PortWrite test it.
  psg_ = Own(new ssSN76496(ssSN76496::kSN76489A));
  task.StartChip(psg_, dcsg_mix, kPsgClock);

  if (task.GetSettings().s98enable) {
    s98_ = Own(new S98Writer(kS98TickId, 10, 1000));
    s98_->AddDevice(S98Writer::kSN76489, static_cast<int32_t>(kPsgClock), 0, 0);
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string("pv2000"));
  }

  ram_view_->SetMemory(image_ + kRamView, kRamViewSize);
  task.AddChip(ram_view_);

  slice_timer_ = Own(new ssTimer(kSliceTimerId));
  // At 44100 Hz this is about 181 microseconds, or 649 CPU cycles. OnTimer takes no action for
  // this timer's id.
  slice_timer_->period = double(kSliceSamples) / task.GetSettings().effective_sampling_rate();
  slice_timer_->due = slice_timer_->current + slice_timer_->period;

  // Needs the song_entry_ that LoadCartridge stored, and must be done before the CPU first
  // executes.
  InstallProgram();
  cpu_.Reset();
  // PC and SP are set after the reset so that it cannot undo them. The interrupt needs a stack in
  // RAM: 0x7FFF lies in the block mapped from 0x7000, and as the Z80 lowers SP before storing, the
  // first byte goes to 0x7FFE.
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, 0x0000);
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_SP, 0x7FFF);
  return true;
}

void PV2000Driver::InstallProgram() {
  std::memcpy(image_, kIdleLoop, sizeof(kIdleLoop));
  uint8_t* irq = image_ + kIrqRoutine;
  std::memcpy(irq, kIrqHead, sizeof(kIrqHead));
  // irq is now at 0x0046. An entry of 0xD4B7 is written as CD B7 D4, low byte first; both branches
  // move on three bytes, so the tail starts at 0x0049.
  irq += sizeof(kIrqHead);
  // CALL entry, or three NOPs for a title without a per-frame routine.
  if (song_entry_ != 0) {
    *irq++ = 0xCD;
    *irq++ = static_cast<uint8_t>(song_entry_);
    *irq++ = static_cast<uint8_t>(song_entry_ >> 8);
  } else {
    irq += 3;  // 00 00 00
  }
  std::memcpy(irq, kIrqTail, sizeof(kIrqTail));
  std::memcpy(image_ + 0x0066, kNmiRoutine, sizeof(kNmiRoutine));
  std::memcpy(image_ + 0x0103, kPsgWrite, sizeof(kPsgWrite));
}

void PV2000Driver::Update(double step_seconds, double) {
  if (!known_title_) return;
  // Adding 0.5 rounds to the nearest cycle. The count is an upper limit, since the idle loop's
  // port read ends the call early.
  cpu_.Execute(static_cast<int>(kCpuClock * step_seconds + 0.5));
}

void PV2000Driver::OnTimer(int id) {
  // The idle loop runs with interrupts enabled: the pulse is taken at once.
  if (id == kFrameTimerId && playing_) cpu_.PulseLine(0);
}

bool PV2000Driver::Play(int code) {
  // Nothing reaches the CPU yet: the next frame interrupt reads state 0x00 and goes on to fetch
  // the code. A second Play before that interrupt replaces the first code.
  code_state_ = kCodeWaiting;
  code_ = static_cast<uint8_t>(code);
  if (s98_) s98_->Start();
  playing_ = true;
  return true;
}

bool PV2000Driver::Stop() {
  if (s98_) s98_->Close();
  // Clearing this first ends the frame interrupts that run the game's sound routine. The silencing
  // bytes below then go straight to the chip, past PortWrite and its log.
  playing_ = false;
  if (psg_)
    for (uint8_t b : kSilence) psg_->Write(b);
  return true;
}

uint8_t PV2000Driver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  PV2000Driver& d = *instance_;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case 0x20:
      d.ports_[p] = 0;
      return 0;
    case 0xF4:
      // The idle loop: the running execute call ends here.
      d.cpu_.EndSlice();
      return 0xFF;
    case 0xF5:
      // Reading the code has a side effect: port 0xF6 now gives 0xFF, so later interrupts skip the
      // start routine until Play sets the state back to waiting.
      d.code_state_ = kCodeTaken;
      return d.code_;
    case 0xF6:
      return d.code_state_;
    default:
      return d.ports_[p];
  }
}

void PV2000Driver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  PV2000Driver& d = *instance_;
  const uint8_t p = port & 0xFF;
  d.ports_[p] = value;
  if (p != kPsgPort) return;
  if (d.psg_) d.psg_->Write(value);
  if (d.s98_) {
    // A PSG byte is logged as a pair of writes, this fixed one and then the value.
    d.s98_->Write(0, 0, 0);
    d.s98_->Write(0, 1, value);
  }
}
