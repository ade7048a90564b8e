/*
 * Runs a game's Z80 program in a 64 KB image that serves as both ROM and RAM, with two PSG chips
 * on its ports. Open loads the code, finds the game by CRC-32, installs the resident routines and
 * runs the CPU once so that it clears its RAM and goes idle. From then on a 60 Hz timer pulses the
 * interrupt, whose routine calls the game's sound routine. Play puts codes straight into the RAM
 * part of the image.
 */
#include "drivers/sega/sega_systeme_driver.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"systeme"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "systeme", {"SEGA SYSTEM-E"}, {{"code", "program code"}}, {{"psg_mix", 168, "SN76496 mixing level"}}},
    {},
};

constexpr int kFrameTimerId = 1;
constexpr uint16_t kRamStart = 0xC000;
constexpr uint16_t kQueueCount = 0xF820;
constexpr uint16_t kQueue = 0xF900;
constexpr uint8_t kIdlePort = 0x80;
constexpr uint8_t kPsg1Ports[] = {0x7E, 0x7F};
constexpr uint8_t kPsg2Port = 0x7B;
constexpr int kStopCode = 0xFF;

const SegaSysEDriver::Game kGames[] = {
    {0xD63925A7, 1, 0x512F, 0xCA00, false, -1},     {0xA231DC85, 2, 0x817F, 0xDE03, false, 0xC000},
    {0x28B550BF, 3, 0x8000, 0xD000, false, 0x0000}, {0x4404C7E7, 4, 0x7792, 0xF820, true, -1},
    {0x35964109, 4, 0x7792, 0xF820, true, -1},      {0x0052165D, 5, 0x8004, 0xFD00, false, 0x0000},
    {0x6BC41D6E, 6, 0x8000, 0xC000, false, -1},     {0x894ADB04, 7, 0x54D4, 0xF200, false, -1},
    {0x490D0059, 8, 0x0D40, 0xF820, true, -1},      {0x278CABA8, 8, 0x0D40, 0xF820, true, -1},
};
// Unknown code: the interrupt routine calls its own RET, and codes go nowhere.
constexpr SegaSysEDriver::Game kUnknownGame = {0, 0, 0x004D, 0, false, -1};

// Reset: DI / IM 1 / LD SP,0DFFEh / clear 0C000h-0FFFFh / EI / idle: OUT
// (80h),A / JR idle.
constexpr uint8_t kReset[] = {0xF3, 0xED, 0x56, 0x31, 0xFE, 0xDF, 0xAF, 0x21, 0x00, 0xC0, 0x11, 0x01,
                              0xC0, 0x01, 0xFF, 0x3F, 0x77, 0xED, 0xB0, 0xFB, 0xD3, 0x80, 0x18, 0xFC};
// Interrupt at 0038h: DI / push all / CALL routine / pop all / EI / RET. The
// call target is filled in at kRoutineAt.
constexpr uint16_t kInterruptAt = 0x0038;
// Index of the CALL's operand, right after the opcode at index 9, so the address lies at 0x0038 +
// 10 = 0x0042. The closing RET is index 21, at 0x004D, which is the target used for an unknown
// game.
constexpr size_t kRoutineAt = 10;
constexpr uint8_t kInterrupt[] = {0xF3, 0xF5, 0xC5, 0xD5, 0xE5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x00,
                                  0x00, 0xFD, 0xE1, 0xDD, 0xE1, 0xE1, 0xD1, 0xC1, 0xF1, 0xFB, 0xC9};

// Offset of the last "code" item the image takes (offsets of 64 KB or more
// are not read).
size_t LastCodeOffset(ssIfDriverConfig* config) {
  // A later matching item replaces an earlier one, so the order of the list decides. A config of
  // another type leaves 0.
  size_t offset = 0;
  if (auto* title = dynamic_cast<ssDriverConfig*>(config))
    for (const ssRomEntry& rom : title->roms)
      if (rom.type == "code" && rom.offset >= 0 && static_cast<size_t>(rom.offset) < SegaSysEDriver::kImageSize)
        offset = static_cast<size_t>(rom.offset);
  return offset;
}

}  // namespace

SS_BOARD_FACTORY(SegaSysEDriver, kTag, kSubtypes, kRecords);

const SegaSysEDriver::Game& SegaSysEDriver::GameFor(uint32_t crc) {
  for (const Game& g : kGames)
    if (g.crc == crc) return g;
  return kUnknownGame;
}

SegaSysEDriver::SegaSysEDriver()
    : ssBoardDriver(kZ80Clock),
      psg_{std::make_unique<ssSN76496>(ssSN76496::kSegaPsgMasterSystem),
           std::make_unique<ssSN76496>(ssSN76496::kSegaPsgMasterSystem)},
      frame_timer_(std::make_unique<ssTimer>(kFrameTimerId)),
      game_(&kUnknownGame) {
  // The timer is armed before Open, so OnTimer tests opened_ and drops a tick that comes before
  // the CPU is set up.
  ssBoardArmTimer(*frame_timer_, 1.0 / 60.0);
}

bool SegaSysEDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA SYSTEM E", driver_cpu::kZ80, driver_cpu::kNone, "SN76489 x2");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 168);

  size_t loaded = 0;
  const ssBoardRegion region{"code", image_, kImageSize, false, false, ssBoardSpread::kContiguous, 0, &loaded};
  if (!ssBoardLoadRegions(*this, config, &region, 1, ssBoardErrorStyle::kLenient)) return false;
  // The sum covers the last item as it lies in the image, never past it; a
  // missing file gives no bytes and so no game.
  const size_t offset = LastCodeOffset(config);
  // The offset is below kImageSize, so the difference is at least 1. For an item at 0xC000 at most
  // 0x4000 bytes are summed.
  const size_t count = std::min(loaded, kImageSize - offset);
  const uint32_t crc = count ? static_cast<uint32_t>(crc32(0L, image_ + offset, static_cast<uInt>(count))) : 0;
  game_ = &GameFor(crc);
  // Belongs after the CRC and before the resident program. A source of 0x0000 has to supply the
  // game's own first bytes, and 0xC000-0xFFFF becomes RAM that the reset routine clears, so its
  // contents must reach 0x8000 first.
  if (game_->copy_from >= 0) std::memmove(image_ + 0x8000, image_ + game_->copy_from, 0x4000);
  InstallResidentProgram(game_->sound_routine);

  cpu_.Init(&z80_info, &SegaSysEDriver::AcknowledgeIrq);
  // Both rows point into image_, so Play and the Z80 work on the same RAM bytes.
  const Z80MapRow rows[] = {
      {0x0000, kRamStart - 1, Z80MapRow::kRom, image_},
      {kRamStart, 0xFFFF, Z80MapRow::kData, image_ + kRamStart},
  };
  MapZ80(rows, std::size(rows), &SegaSysEDriver::PortRead, &SegaSysEDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  for (auto& psg : psg_) {
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
    psg->SetVolume(0, 0, psg_mix);
    task.AddChip(psg.get());
  }
  // Lets the reset routine finish before the first Play, since clearing the RAM would wipe a
  // waiting code. Its LDIR copies 0x3FFF bytes at 21 cycles each, about 344,000 cycles, well
  // inside the 1,000,000 given.
  cpu_.Execute(kBootCycles);
  return true;
}

void SegaSysEDriver::InstallResidentProgram(uint16_t sound_routine) {
  // The two routines replace 0x0000-0x0017 and 0x0038-0x004D of the program. The Z80 takes a call
  // address low byte first, so 0x512F is stored as 2F 51.
  std::memcpy(image_, kReset, sizeof(kReset));
  std::memcpy(image_ + kInterruptAt, kInterrupt, sizeof(kInterrupt));
  image_[kInterruptAt + kRoutineAt] = static_cast<uint8_t>(sound_routine);
  image_[kInterruptAt + kRoutineAt + 1] = static_cast<uint8_t>(sound_routine >> 8);
}

void SegaSysEDriver::OnTimer(int id) {
  // The reset routine selects interrupt mode 1, in which the Z80 goes to 0x0038 whatever the
  // acknowledge returns.
  if (id == kFrameTimerId && opened_) cpu_.PulseLine(0);
}

bool SegaSysEDriver::Play(int code) {
  // Covers an unknown game and also a Play before Open, as the constructor points game_ at
  // kUnknownGame. The code is dropped, yet the result is true.
  if (game_->code_address == 0) return true;
  const uint8_t value = static_cast<uint8_t>(code);
  if (game_->queue) {
    // With a count of 2 the code goes to 0xF902 and the count becomes 3. The count is one byte, so
    // the slot stays within 0xF900-0xF9FF and 255 wraps to 0.
    const uint8_t n = image_[kQueueCount];
    image_[kQueue + n] = value;
    image_[kQueueCount] = static_cast<uint8_t>(n + 1);
  } else {
    image_[game_->code_address] = value;
  }
  return true;
}

bool SegaSysEDriver::Stop() { return Play(kStopCode); }

// A port gives back the last byte written to it, or 0 if there was none.
uint8_t SegaSysEDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void SegaSysEDriver::PortWrite(uint16_t port, uint8_t value) {
  SegaSysEDriver* d = instance_;
  if (!d) return;
  const uint8_t p = static_cast<uint8_t>(port);
  d->ports_[p] = value;
  // The resident idle loop writes port 0x80 over and over; with nothing to do before the next
  // interrupt, it gives up the rest of the slice.
  if (p == kPsg2Port)
    d->psg_[1]->Write(value);
  else if (p == kPsg1Ports[0] || p == kPsg1Ports[1])
    d->psg_[0]->Write(value);
  else if (p == kIdlePort)
    d->cpu_.EndSlice();
}

// The frame interrupt is a pulse: the acknowledge leaves the line alone.
int SegaSysEDriver::AcknowledgeIrq(int) { return 0; }
