/*
 * Runs the sound program of two related boards on a Z80 with two YM2203 chips. Play encodes a
 * sound code into four command bytes, which the program reads at ports 0x80-0x83, while its writes
 * to the same ports land in reply_. On Space Position a small state machine follows: Play starts
 * it, the program's reply in PortWrite advances it, and timer B interrupts in OnTimer finish it by
 * clearing command byte 3. The first YM2203 supplies the timers and the interrupt release.
 */
#include "drivers/sega/sega_angelkids_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
// Space Position's row is filed as "spcpstn"; titles written either way
// find the board.
constexpr const char* kSubtypes[] = {"angelkds", "spcpostn", "spcpstn"};
// Runs parallel to kSubtypes: the index of the matched name picks the variant, so a new name needs
// an entry in both.
constexpr int kVariants[] = {AngelKidsDriver::kAngelKids, AngelKidsDriver::kSpacePosition,
                             AngelKidsDriver::kSpacePosition};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "angelkds",
     {"ANGEL KIDS"},
     {{"code", "program code"}},
     {{"opn1_mix", 256, "YM2203 #1 (FM) mixing level"},
      {"ssg1_mix", 192, "YM2203 #1 (SSG) mixing level"},
      {"opn2_mix", 256, "YM2203 #2 (FM) mixing level"},
      {"ssg2_mix", 192, "YM2203 #2 (SSG) mixing level"}}},
    {kTag,
     "spcpstn",
     {"SPACE POSITION"},
     {{"code", "program code"}},
     {{"opn1_mix", 256, "YM2203 #1 (FM) mixing level"},
      {"ssg1_mix", 192, "YM2203 #1 (SSG) mixing level"},
      {"opn2_mix", 256, "YM2203 #2 (FM) mixing level"},
      {"ssg2_mix", 192, "YM2203 #2 (SSG) mixing level"}}},
    {},
};

constexpr uint32_t kOpnClock = 4000000;
constexpr uint8_t kVector = 0xFF;
constexpr uint16_t kRamStart = 0x8000;
constexpr int kFmMix = 256;
constexpr int kSsgMix = 192;

// Space Position's handshake on command byte 3.
enum Handshake : uint8_t { kIdle = 0, kPending = 1, kAcknowledged = 2, kDropping = 3 };

}  // namespace

SS_BOARD_FACTORY_BODY(AngelKidsDriver, kTag, kSubtypes, kRecords, new AngelKidsDriver(kVariants[index]));

AngelKidsDriver::AngelKidsDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {}

bool AngelKidsDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);

  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVector;
  cpu_.Init(&z80_info, &AngelKidsDriver::Acknowledge);
  cpumem_set_bus16_be();
  if (info) {
    info->SetTitle(variant_ == kSpacePosition ? "SPACE POSITION" : "ANGEL KIDS");
    info->SetChipNames("YM2203 x2", "", "");
  }
  cpumem_map_rom(0x0000, kProgramSize - 1, program_);
  cpumem_map_ram(kRamStart, kRamStart + kRamSize - 1, ram_);
  cpumem_set_port_read(&AngelKidsDriver::PortRead);
  cpumem_set_port_write(&AngelKidsDriver::PortWrite);
  StartCpu();

  const int fm_mix[2] = {ssBoardOptionOr(config, "opn1_mix", kFmMix), ssBoardOptionOr(config, "opn2_mix", kFmMix)};
  const int ssg_mix[2] = {ssBoardOptionOr(config, "ssg1_mix", kSsgMix), ssBoardOptionOr(config, "ssg2_mix", kSsgMix)};
  // Only this chip gets the timer ids that OnTimer compares with, so it alone drives the interrupt
  // and paces the handshake.
  opn_[0].reset(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_[1].reset(ssYM2203::Create(0, 0, 2, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_[0]->SetIrqTarget(this, kBoardFmIrqRelease);
  for (int i = 0; i < 2; ++i) {
    opn_[i]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_[i]->SetVolume(0, 0, fm_mix[i]);
    opn_[i]->SetVolume(1, 0, ssg_mix[i]);
    task.AddChip(opn_[i].get());
  }

  // The chips come first because the program's port accesses use opn_ without a null check.
  cpu_.Execute(kBootCycles);
  return true;
}

// Timer B paces Space Position's handshake: the interrupt after the
// program's acknowledgement arms the drop, the one after that drops byte 3.
void AngelKidsDriver::AdvanceHandshake() {
  // The tests form one chain, so a single interrupt moves one step at most and byte 3 stays 1 for
  // a full timer B period after arming. Angel Kids stays at kIdle, so its byte 3 remains 1.
  if (handshake_ == kAcknowledged) {
    handshake_ = kDropping;
  } else if (handshake_ == kDropping) {
    command_[3] = 0;
    handshake_ = kIdle;
  }
}

void AngelKidsDriver::OnTimer(int id) {
  // The handshake moves before the interrupt is relayed, so a program entered by this interrupt
  // already sees byte 3 dropped.
  if (id == kBoardFmTimerB) AdvanceHandshake();
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVector;
  ssBoardFmInterruptRelay(cpu_, id);
}

void AngelKidsDriver::CommandBytes(int variant, int code, uint8_t out[4]) {
  if (variant == kSpacePosition) {
    // Byte 1 is byte 0 with its halves swapped: code 0x2A5 gives 0xA5, 0x5A, 0x02, 0x01.
    const uint8_t low = uint8_t(code);
    out[0] = low;
    out[1] = uint8_t((low << 4) | (low >> 4));
  } else {
    // Here the code is sent one hex digit per byte: 0x2A5 gives 0x05, 0x0A, 0x02, 0x01.
    out[0] = uint8_t(code & 0x0F);
    out[1] = uint8_t((code >> 4) & 0x0F);
  }
  out[2] = uint8_t((code >> 8) & 0x0F);
  out[3] = 1;
}

bool AngelKidsDriver::Play(int code) {
  CommandBytes(variant_, code, command_);
  // A new code returns the handshake to kPending from any state, so a drop armed for the previous
  // code cannot clear the new byte 3.
  if (variant_ == kSpacePosition) handshake_ = kPending;
  return true;
}

bool AngelKidsDriver::Stop() { return Play(variant_ == kSpacePosition ? 0 : kAngelKidsStop); }

uint8_t AngelKidsDriver::PortRead(uint16_t port) {
  AngelKidsDriver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = uint8_t(port);
  switch (p) {
    case 0x00:
    case 0x01:
      return d->opn_[0]->Read(p & 1);
    case 0x40:
    case 0x41:
      return d->opn_[1]->Read(p & 1);
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
      // The program reads the command here and not its own last write, which went to reply_ and
      // ports_.
      return d->command_[p & 3];
    default:
      return d->ports_[p];
  }
}

void AngelKidsDriver::PortWrite(uint16_t port, uint8_t value) {
  AngelKidsDriver* d = instance_;
  if (!d) return;
  const uint8_t p = uint8_t(port);
  d->ports_[p] = value;
  switch (p) {
    case 0x00:
    case 0x01:
      d->opn_[0]->Write(p & 1, value);
      break;
    case 0x40:
    case 0x41:
      d->opn_[1]->Write(p & 1, value);
      break;
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
      d->reply_[p & 3] = value;
      // Only a nonzero write to port 0x83 counts, and only while a code is pending; a repeated
      // reply cannot move the state back from kDropping.
      if (p == 0x83 && d->variant_ == kSpacePosition && value != 0 && d->handshake_ == kPending)
        d->handshake_ = kAcknowledged;
      break;
    default:
      break;
  }
}

int AngelKidsDriver::Acknowledge(int line) {
  // The held line is acknowledged through the CPU with vector_, which Open and the timer events
  // set to 0xFF.
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVector;
}
