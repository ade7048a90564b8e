/*
 * Connects a Z80 program to one YMF278B and passes codes to it through shared memory instead of an
 * interrupt. Play writes a byte pair straight into image_, and the program reaches the same bytes
 * through MailboxRead and MailboxWrite. Port writes switch the ROM bank or go on to the chip,
 * whose timer events return through OnTimer to the processor.
 */
#include "drivers/fuuki/fuuki_fg3_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ymf278b.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "fuuki";
constexpr const char* kSubtypes[] = {"fg3"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "fg3",
        {"ASURA BLADE", "ASURA BUSTER"},
        {{"code", "program code"}, {"pcm", "YMF278B PCM data"}},
        {{"stop", 0, "stop code"}},
    },
    {},
};

constexpr size_t kMailboxBytes = 16;

}  // namespace

SS_BOARD_FACTORY(FuukiFg3Driver, kTag, kSubtypes, kRecords);

FuukiFg3Driver::FuukiFg3Driver() : SampleRomZ80Board(kCpuClock) {}

bool FuukiFg3Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "FUUKI FG-3", driver_cpu::kZ80, driver_cpu::kNone, "YMF278B");

  if (!LoadCodeAndPcm(config)) return false;

  // Created ahead of StartZ80, because the port callbacks handed over there use opl4_ without a
  // check.
  opl4_ = Own(new ssYMF278B(kBoardFmTimerA, kBoardFmTimerB));
  using Row = Z80MapRow;
  // The mailbox lies inside the RAM range listed before it, and its callbacks work on the same
  // image_ bytes. Only the acknowledge rule in MailboxWrite sets it apart from plain RAM.
  const Row rows[] = {
      {0x0000, 0x5FFF, Row::kRom, code_.get()},
      {0x6000, 0x7FFF, Row::kRam, image_.get() + 0x6000},
      {kMailbox, kMailbox + kMailboxBytes - 1, Row::kNone, nullptr, &FuukiFg3Driver::MailboxRead,
       &FuukiFg3Driver::MailboxWrite},
      {0x8000, 0xFFFF, Row::kRom, code_.get() + kBankSize},  // bank 1 (see MapBank)
  };
  StartZ80(rows, 0xFF, &FuukiFg3Driver::PortRead, &FuukiFg3Driver::PortWrite);

  opl4_->Init(kOpl4Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
  opl4_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl4_->SetVolume(0, 0, kLevel);
  opl4_->SetVolume(1, 0, kLevel);
  task.AddChip(opl4_);

  stop_code_ = ssBoardOptionOr(config, "stop", 0);
  // The clear has to come before the ready mark, since it covers that byte too.
  std::memset(image_.get() + kMailbox, 0, kMailboxBytes);
  image_[kMailbox] = kMailboxReady;
  return true;
}

void FuukiFg3Driver::MapBank(uint8_t value) {
  // Sixteen banks of 32 KB fill the 512 KB ROM exactly, so the mask alone keeps the window inside
  // it: value 0Fh starts at 78000h, and 10h is bank 0 again.
  const uint8_t* bank = code_.get() + (value & 0x0F) * kBankSize;
  cpumem_map_rom(0x8000, 0xFFFF, bank);
}

void FuukiFg3Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opl4_, id);
}

// Slot (code >> 8) & 15 gets the pair; slots 8 and up land past 7FFFh,
// in the image but outside the program's view.
bool FuukiFg3Driver::Play(int code) {
  const int slot = (code >> 8) & 0x0F;
  // Code E123h goes to slot 1: 7FF2h gets E0h - 60h = 80h and 7FF3h gets 23h. The subtraction
  // wraps for small codes, so code 0 puts A0h and 00h into slot 0. The ready mark is not
  // consulted; a new code for a slot replaces the pair waiting there.
  image_[kMailbox + 2 * slot] = static_cast<uint8_t>(((code >> 8) & 0xF0) - 0x60);
  image_[kMailbox + 2 * slot + 1] = static_cast<uint8_t>(code);
  return true;
}

bool FuukiFg3Driver::Stop() { return Play(stop_code_); }

uint32_t FuukiFg3Driver::MailboxRead(uint32_t address) {
  return instance_ ? instance_->image_[address & 0xFFFF] : 0xFF;
}

// The program acknowledges with CDh in the first byte; the board shows AEh,
// ready for the next code.
void FuukiFg3Driver::MailboxWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  uint8_t v = static_cast<uint8_t>(value);
  // Only the first mailbox byte is translated; CDh written to another one is stored as it is.
  if (a == kMailbox && v == kMailboxAck) v = kMailboxReady;
  instance_->image_[a] = v;
}

uint8_t FuukiFg3Driver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == 0x40) return instance_->opl4_->Read(0);
  return instance_->ports_[p];
}

void FuukiFg3Driver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  FuukiFg3Driver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  d.ports_[p] = value;
  if (p == 0x00) d.MapBank(value);
  else if (p >= 0x40 && p <= 0x45) d.opl4_->Write(p, value);
}
