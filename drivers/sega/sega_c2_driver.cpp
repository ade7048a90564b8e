/*
 * Plays a game's music by running its 68000 program under a small resident program, with the sound
 * chips and a mailbox emulated behind memory handlers. Open loads the program and samples, patches
 * the vectors and starts the chips and the frame timer. Play only records a code and raises
 * request_; the resident idle loop sees the flag through ReadByte, clears it through WriteByte and
 * fetches the code and game addresses through MailboxWord. Timer events come in through OnTimer
 * and become 68000 interrupts. The memory handlers are static and reach the driver through
 * instance_.
 */
#include "drivers/sega/sega_c2_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/sn76496.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"systemc", "systemc2"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "systemc",
     {"SEGA SYSTEM C"},
     {{"code", "program code"}},
     {{"fm_mix", 304, "YM3438 mixing level"},
      {"ssg_mix", 160, "SN76489 mixing level"},
      {"init_addr", 0, "INITIALIZE execute address(if necessary)"},
      {"irq_addr", 0, "SOUND IRQ execute address", {"(if calls from IRQ6,necessary. 0x2186e, etc)"}},
      {"proc_addr", 0, "CODE PROCEDURE execute address", {"(if it calls from subroutine,necessary. 0x60004, etc)"}},
      {"code_addr", 0, "SOUND CODE FETCH address(0xff5001, etc.)"},
      {"useIRQ2", 0, "if use IRQ2(YM3438 INT), 1"},
      {"stop", 0, "SOUND STOP CODE"}}},
    {kTag,
     "systemc2",
     {"SEGA SYSTEM C2"},
     {{"code", "program code"}, {"pcm", "PCM data for uPD7759"}},
     {{"fm_mix", 304, "YM3438 mixing level"},
      {"ssg_mix", 160, "SN76489 mixing level"},
      {"pcm_mix", 224, "uPD7759 mixing level"},
      {"pcm_size", 0, "PCM data size"},
      {"init_addr", 0, "INITIALIZE execute address(if necessary)"},
      {"irq_addr", 0, "SOUND IRQ execute address", {"(if it calls from IRQ6,necessary. 0x2186e, etc)"}},
      {"proc_addr", 0, "CODE PROCEDURE execute address", {"(if it calls from subroutine,necessary. 0x60004, etc)"}},
      {"code_addr", 0, "SOUND CODE FETCH address(0xff5001, etc.)"},
      {"useIRQ2", 0, "if use IRQ2(YM3438 INT), 1"},
      {"stop", 0, "SOUND STOP CODE"}}},
    {},
};

constexpr int kClassicEngine = 1;
constexpr int kFmIrqLevel = 2;
constexpr int kFrameLevel = 6;
constexpr uint32_t kRamStart = 0xE00000;

// Mailbox.
constexpr uint32_t kRequestFlag = 0xDF0000;
// The idle loop writes here whenever no request is pending, which gives up the rest of the slice
// instead of spending it on polling.
constexpr uint32_t kEndSlice = 0xDF0001;
constexpr uint32_t kPsgPort = 0xC00011;

// The resident program at 0xE00000:
//   E00000  level 6: save SR and D0-D7/A0-A6, mask, JSR (irq_addr) if set,
//           restore, RTE
//   E00022  start: SR = 2700h / RESET / clear D0-D7, A0-A5 / A6 = DF0000h
//           JSR (init_addr) if set / SR = 2000h
//   E00064  idle: TST.B (A6) / BNE request / CLR.B 1(A6) (ends the slice)
//   E0006E  request: save SR, A0, A6 / mask / CLR.B (A6) / D0 = code
//           code_addr set: MOVE.B D0,(A0); else D0-D3 = the code's bytes
//           (D4-D7 the same) and JSR (proc_addr) / restore / BRA idle
const std::vector<uint8_t> kResident = {
    0x40, 0xE7, 0x00, 0x7C, 0x07, 0x00, 0x48, 0xE7, 0xFF, 0xFE, 0x20, 0x79, 0x00, 0xDF, 0x00, 0x0C,  // E00000
    0xB1, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x67, 0x02, 0x4E, 0x90, 0x4C, 0xDF, 0x7F, 0xFF, 0x46, 0xDF,  // E00010
    0x4E, 0x73, 0x46, 0xFC, 0x27, 0x00, 0x4E, 0x70, 0x42, 0x80, 0x42, 0x81, 0x42, 0x82, 0x42, 0x83,  // E00020
    0x42, 0x84, 0x42, 0x85, 0x42, 0x86, 0x42, 0x87, 0x20, 0x40, 0x22, 0x40, 0x24, 0x40, 0x26, 0x40,  // E00030
    0x28, 0x40, 0x2A, 0x40, 0x4D, 0xF9, 0x00, 0xDF, 0x00, 0x00, 0x48, 0xE7, 0x00, 0x06, 0x2A, 0x6E,  // E00040
    0x00, 0x10, 0xBB, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x67, 0x02, 0x4E, 0x95, 0x4C, 0xDF, 0x60, 0x00,  // E00050
    0x46, 0xFC, 0x20, 0x00, 0x4A, 0x16, 0x66, 0x06, 0x42, 0x2E, 0x00, 0x01, 0x60, 0xF6, 0x40, 0xE7,  // E00060
    0x00, 0x7C, 0x07, 0x00, 0x48, 0xE7, 0x00, 0x82, 0x42, 0x16, 0x20, 0x2E, 0x00, 0x04, 0x20, 0x6E,  // E00070
    0x00, 0x08, 0xB1, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x66, 0x42, 0x20, 0x6E, 0x00, 0x14, 0x2F, 0x3C,  // E00080
    0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00, 0x22, 0x00, 0xC0, 0xAF, 0x00, 0x04, 0xE0, 0x89, 0x24, 0x01,  // E00090
    0xC2, 0xAF, 0x00, 0x04, 0xE0, 0x8A, 0x26, 0x02, 0xC4, 0xAF, 0x00, 0x04, 0xE0, 0x8B, 0xC6, 0xAF,  // E000A0
    0x00, 0x04, 0x28, 0x1F, 0x2A, 0x04, 0xC8, 0x97, 0xE0, 0x8D, 0x2C, 0x05, 0xCA, 0x97, 0xE0, 0x8E,  // E000B0
    0x2E, 0x06, 0xCC, 0x97, 0xE0, 0x8F, 0xCE, 0x9F, 0x4E, 0x90, 0x60, 0x02, 0x10, 0x80, 0x4C, 0xDF,  // E000C0
    0x41, 0x00, 0x46, 0xDF, 0x60, 0x8E,                                                              // E000D0
};

// The stack grows down from the top of the RAM, away from the resident program at its bottom; both
// share this RAM with the game.
constexpr uint32_t kInitialStack = 0x00FFFFFE;
constexpr uint32_t kStart = 0x00E00022;
constexpr uint32_t kLevel6 = 0x00E00000;
// The level 6 autovector is exception 30, so its entry lies at 30 * 4 = 0x78.
constexpr size_t kLevel6Vector = 0x078;

// The I/O chip's identification registers 8-11 read "SEGA".
constexpr uint8_t kSignature[] = {0x53, 0x45, 0x47, 0x41};

// The 68000 is big-endian: 0x00E00022 is stored as 00 E0 00 22 whatever the host's byte order.
void PutLong(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

bool InIoChip(uint32_t a) { return a >= 0x840000 && a <= 0x87FFFF; }
// Besides the range, bits 1, 2 and 8 must be clear: 0x880001 and 0x880008 match, 0x880002 and
// 0x880100 do not.
bool IsPcmData(uint32_t a) { return a >= 0x880000 && a <= 0x9BFEFF && (a & 0x100) == 0 && (a & 6) == 0; }

}  // namespace

// The numbering starts at 1, so systemc2 is variant 2, the value Open compares with.
SS_BOARD_FACTORY_INDEXED(SegaC2Driver, kTag, kSubtypes, kRecords, 1);

// pcm_ stays null here and is created by Open for System C2 only, so code using it has to test it
// first.
SegaC2Driver::SegaC2Driver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      opn_(ssYM2612::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2612::kYM3438, kClassicEngine, ssTaskChipSettings(), ssYM2612::kPlain)),
      psg_(std::make_unique<ssSN76496>(ssSN76496::kSegaPsgMegaDrive)),
      program_(kProgramSize, 0),
      ram_(kRamSize, 0) {}

const std::vector<uint8_t>& SegaC2Driver::ResidentProgram() { return kResident; }

bool SegaC2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  const bool c2 = variant_ == 2;
  ssBoardDescribe(info, c2 ? "SEGA SYSTEM C2" : "SEGA SYSTEM C", driver_cpu::kM68000, driver_cpu::kNone, "YM3438",
                  "SEGA PSG");
  if (c2 && info) info->AddChipName("uPD7759");
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", 304);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", 160);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 224);
  // The bank register's six bits reach 64 banks of 128 KB.
  const int pcm_size = ssBoardOption(*this, config, "pcm_size", 0, 0, static_cast<int32_t>(64 * kBankSize));
  code_addr_ = static_cast<uint32_t>(ssBoardOptionOr(config, "code_addr", 0));
  irq_addr_ = static_cast<uint32_t>(ssBoardOptionOr(config, "irq_addr", 0));
  init_addr_ = static_cast<uint32_t>(ssBoardOptionOr(config, "init_addr", 0));
  proc_addr_ = static_cast<uint32_t>(ssBoardOptionOr(config, "proc_addr", 0));
  stop_code_ = ssBoardOptionOr(config, "stop", 0);
  use_irq2_ = ssBoardOptionOr(config, "useIRQ2", 0) == 1;

  // Where no file lands the samples read as silence.
  samples_.assign(static_cast<size_t>(pcm_size), 0);
  // Only whole banks count: a size of 0x30000 gives 1, and a size below 0x20000 gives 0, which
  // turns the speech chip's handling off.
  bank_count_ = pcm_size / static_cast<int>(kBankSize);

  // Each "code" item fills every other program byte from its offset (the two
  // halves of the 16-bit bus), staged through 512 KB and stopped at the
  // program area's end; "pcm" items are read only into a sample area.
  const ssBoardRegion regions[] = {
      {"code", program_.data(), program_.size(), false, false, ssBoardSpread::kAlternate,
       2 * kStagingSize - 1},  // room for the staging buffer's bytes at 0, 2, 4 ...
      {"pcm", samples_.data(), samples_.size(), false},
  };
  // Without a sample area the list is cut to its first entry, so the code region has to stay
  // first.
  if (!ssBoardLoadRegions(*this, config, regions, samples_.empty() ? 1 : 2, ssBoardErrorStyle::kLenient)) return false;

  cpu_.InitWithAck(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kProgramSize - 1, program_.data());
  cpumem_install_read8(0x800000, 0xDFFFFF, &SegaC2Driver::ReadByte);
  cpumem_install_read16(0x800000, 0xDFFFFF, &SegaC2Driver::ReadWord);
  cpumem_install_write8(0x800000, 0xDFFFFF, &SegaC2Driver::WriteByte);
  cpumem_install_write16(0x800000, 0xDFFFFF, &SegaC2Driver::WriteWord);
  cpumem_map_code_ram(kRamStart, 0xFFFFFF, ram_.data());
  cpumem_finish_map();

  // This must follow the loading, which would otherwise overwrite the patched vectors, and precede
  // the reset, because the 68000 takes its stack pointer and start address from the first two
  // longs. The game's other vectors, level 2 among them, stay as loaded.
  std::copy(kResident.begin(), kResident.end(), ram_.begin());
  PutLong(&program_[0], kInitialStack);
  PutLong(&program_[4], kStart);
  PutLong(&program_[kLevel6Vector], kLevel6);
  cpu_.Reset();
  opened_ = true;

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, fm_mix);
  task.AddChip(opn_.get());
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
  psg_->SetVolume(0, 0, ssg_mix);
  task.AddChip(psg_.get());
  if (c2) {
    pcm_ = std::make_unique<ssuPD7759>(ssuPD7759::kStandalone);
    // The chip is given a pointer into samples_, so the vector must not be resized while the chip
    // is in use.
    pcm_->Init(kPcmClock, task.GetSettings().effective_sampling_rate(), samples_.empty() ? nullptr : samples_.data(), samples_.size());
    pcm_->SetVolume(0, 0, pcm_mix);
    task.AddChip(pcm_.get());
  }
  opn_->Write(0, 0x29);
  opn_->Write(1, 0x83);

  frame_timer_ = std::make_unique<ssTimer>(kFrameTimerId);
  ssBoardArmTimer(*frame_timer_, 1.0 / 60.0);
  return true;
}

void SegaC2Driver::OnTimer(int id) {
  if (!opened_) return;
  switch (id) {
    case kBoardFmTimerA:
    case kBoardFmTimerB:
      // The line is held until the chip reports its release through kBoardFmIrqRelease, so an
      // interrupt raised while the 68000 masks level 2 is still waiting afterwards. The frame
      // interrupt is only pulsed.
      if (use_irq2_) cpu_.SetLine(kFmIrqLevel, CPU_LINE_ASSERT);
      break;
    case kBoardFmIrqRelease:
      if (use_irq2_) cpu_.SetLine(kFmIrqLevel, CPU_LINE_CLEAR);
      break;
    case kFrameTimerId:
      cpu_.PulseLine(kFrameLevel);
      break;
    default:
      break;
  }
}

// Nothing runs here: the idle loop picks the request up when the 68000 next executes. There is one
// slot, so a second call before that replaces the first code. All 32 bits are kept, since the
// resident program can pass four separate bytes.
bool SegaC2Driver::Play(int code) {
  request_ = 1;
  code_ = code;
  return true;
}

bool SegaC2Driver::Stop() { return Play(stop_code_); }

// The order of the tests matters. The signature and the mirrors (12 reads as 14, 13 as 15) come
// first, which leaves i below 8 for the direction test: a set bit in register 15 makes that port
// an output, and it reads back its latch.
uint32_t SegaC2Driver::ReadRegister(int i) const {
  if (i >= 8 && i <= 11) return kSignature[i - 8];
  if (i >= 12) return regs_[(i & 1) ? 15 : 14];
  if (regs_[15] & (1u << i)) return regs_[i];
  // As an input, port 2 shows the speech chip's busy state in bit 6 and the latch elsewhere: a
  // latch of 0x00 reads 0x40 while ReadBusy is nonzero.
  if (i == 2 && pcm_ && bank_count_ > 0) return (regs_[2] & 0xBF) | (pcm_->ReadBusy() ? 0x40 : 0);
  return regs_[i];
}

void SegaC2Driver::WriteRegister(int i, uint32_t value) {
  // The value is stored before the early return, so registers read back even without a speech
  // chip.
  regs_[i] = static_cast<uint16_t>(value);
  if (!pcm_ || bank_count_ <= 1) return;
  // The bank number sits above bit 1 and is masked by the bank count, which wraps evenly for
  // powers of two. With 4 banks, 0x14 gives 5, masked to 1, so the offset is 0x20000.
  if (i == 7) pcm_->SetBank(static_cast<size_t>((bank_count_ - 1) & static_cast<int>(value >> 2)) << 17);
  if (i == 14) pcm_->SetReset(static_cast<int>((value >> 1) & 1));
}

// The resident program reads these values as longs, which the 68000 fetches as two words, high
// half first: code 0x00012345 comes as 0x0001 and 0x2345. The cast to unsigned keeps the shift
// from spreading a negative code's sign.
uint32_t SegaC2Driver::MailboxWord(uint32_t address) const {
  const auto code = static_cast<uint32_t>(code_);
  switch (address) {
    case 0xDF0004: return code >> 16;
    case 0xDF0006: return code & 0xFFFF;
    case 0xDF0008: return code_addr_ >> 16;
    case 0xDF000A: return code_addr_ & 0xFFFF;
    case 0xDF000C: return irq_addr_ >> 16;
    case 0xDF000E: return irq_addr_ & 0xFFFF;
    case 0xDF0010: return init_addr_ >> 16;
    case 0xDF0012: return init_addr_ & 0xFFFF;
    case 0xDF0014: return proc_addr_ >> 16;
    case 0xDF0016: return proc_addr_ & 0xFFFF;
    default: return 0;
  }
}

uint32_t SegaC2Driver::ReadByte(uint32_t address) {
  SegaC2Driver* d = instance_;
  if (!d) return 0;
  const uint32_t a = address & 0xFFFFFF;
  if (InIoChip(a)) {
    // Address bit 8 picks the FM chip over the I/O registers, and bits 1 and up give the index:
    // 0x840102 is FM port 1, 0x84000E is register 7.
    if (a & 0x100) return d->opn_->Read(static_cast<int>((a >> 1) & 3));
    return d->ReadRegister(static_cast<int>((a >> 1) & 0xF)) & 0xFF;
  }
  if (a == kRequestFlag) return static_cast<uint32_t>(d->request_) & 0xFF;
  return 0;
}

uint32_t SegaC2Driver::ReadWord(uint32_t address) {
  SegaC2Driver* d = instance_;
  if (!d) return 0;
  const uint32_t a = address & 0xFFFFFF;
  // Only the mailbox values are a full word wide; elsewhere the byte handler's result fills the
  // low half and the high half is 0.
  if (a >= 0xDF0004 && a <= 0xDF0016) return d->MailboxWord(a);
  return ReadByte(a);
}

void SegaC2Driver::WriteByte(uint32_t address, uint32_t value) {
  SegaC2Driver* d = instance_;
  if (!d) return;
  const uint32_t a = address & 0xFFFFFF;
  const auto v = static_cast<uint8_t>(value);
  if (InIoChip(a)) {
    if (a & 0x100)
      d->opn_->Write(static_cast<int>((a >> 1) & 3), v);
    else
      d->WriteRegister(static_cast<int>((a >> 1) & 0xF), v);
  } else if (IsPcmData(a)) {
    if (d->pcm_ && d->bank_count_ > 0) {
      d->pcm_->WritePort(v);
      // Toggling the start line makes one write both load the sample number and trigger it, even
      // when the number repeats.
      d->pcm_->SetStart(0);
      d->pcm_->SetStart(1);
    }
  } else if (a == kPsgPort) {
    d->psg_->Write(v);
  } else if (a == kRequestFlag) {
    // The written value is ignored: any write acknowledges the request. The resident program does
    // this before it reads the code.
    d->request_ = 0;
  } else if (a == kEndSlice) {
    d->cpu_.EndSlice();
  }
}

// The address is passed unchanged and WriteByte keeps the low eight bits, so writing 0x1228 to
// 0x840100 sends 0x28 to FM port 0.
void SegaC2Driver::WriteWord(uint32_t address, uint32_t value) { WriteByte(address, value); }
