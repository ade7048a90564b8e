/*
 * Plays music by running a game's 68000 routines under a small resident program that replaces the
 * game's main loop. Open loads the disk image, picks a timer value from its CRC-32, lays the
 * resident program over the start and resets the CPU. Play does not call the program: it sets
 * request_ and code_, which the idle loop polls as a mailbox at 0x220000, and the program clears
 * the flag when it takes the request. YM2151 timer interrupts reach the game's interrupt routine
 * through OnTimer and level 6.
 */
#include "drivers/sega/sega_system24_driver.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/sega/sega_opm.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"system24"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "system24",
     {"SEGA SYSTEM24"},
     {{"disk", "disk image"}},
     {{"disksize", SegaSys24Driver::kDefaultDiskSize, "DISK image size"},
      {"opm_mix", 256, "YM2151 mixing level"},
      {"irq_addr", 0, "SOUND IRQ execute address(0x6522, etc)"},
      {"stop_addr", 0, "SOUND STOP execute address(0x651e, etc)"},
      {"sound_addr", 0, "SOUND SEQUENCE execute address(0x6516, etc)"},
      {"se_addr", 0, "SE SEQUENCE execute address(0x6512, etc)"},
      {"data_addr", 0, "data offset(0x93ac, etc)"}}},
    {},
};

constexpr size_t kWorkSize = 0x20000;
constexpr size_t kHighSize = 0x80000;
constexpr size_t kPage = 0x10000;  // the 24-bit bus's page

// Mailbox addresses.
constexpr uint32_t kRequestFlag = 0x220000;
constexpr uint32_t kIdle = 0x220001;
constexpr uint32_t kCodeWord = 0x220002;
constexpr uint32_t kOpmRegister = 0x800101;
constexpr uint32_t kOpmData = 0x800103;

// Timer bytes of the titles whose music runs at another tempo, by CRC-32.
constexpr uint32_t kFastCrcs[] = {0x179B98E9, 0x0385470F, 0xCEFBDA69, 0x842006FD, 0xE25C6B63,
                                  0xC18F6DCA, 0x852F9B5F, 0xA39A0C2D, 0x627E8053, 0xABF67B02};
constexpr uint32_t kSlowCrcs[] = {0x5C5910F2, 0x7200DAC9};

// The resident program from 0x080 (its vector table is built in code):
//   080  NOP / BRA 080h                          unexpected exceptions
//   084  MOVE #2700h,SR / RESET / clear D0-D7, A0-A4 / A5 = data_addr
//        A6 = 200000h / MOVE #2500h,SR
//   0B4  idle: TST.B 220000h / BNE 0C4h / TST.B 220001h (ends the slice) / BRA 0B4h
//   0C4  request: save SR and D0-D7/A0-A6, mask, CLR.B 220000h
//        code + 1 = 0: stop_addr; below 100h: sound_addr with D0 = code + 1;
//        else se_addr with D0 = (code + 1) & 0FFh
//   0FE  YM2151 10h = timer byte, 11h = 0, 14h = 15h / restore / BRA 0B4h
//   118  MOVE.B D0,800101h / MOVE.B D1,800103h / RTS
//   126  level 6: save, mask, JSR (irq_addr), restore, RTE
constexpr uint8_t kResidentCode[] = {
    0x4E, 0x71, 0x60, 0xFC, 0x46, 0xFC, 0x27, 0x00, 0x4E, 0x70, 0x42, 0x80, 0x42, 0x81, 0x42, 0x82,  // 080
    0x42, 0x83, 0x42, 0x84, 0x42, 0x85, 0x42, 0x86, 0x42, 0x87, 0x20, 0x40, 0x22, 0x40, 0x24, 0x40,  // 090
    0x26, 0x40, 0x28, 0x40, 0x2A, 0x79, 0x00, 0x22, 0x00, 0x14, 0x4D, 0xF9, 0x00, 0x20, 0x00, 0x00,  // 0A0
    0x46, 0xFC, 0x25, 0x00, 0x4A, 0x39, 0x00, 0x22, 0x00, 0x00, 0x66, 0x08, 0x4A, 0x39, 0x00, 0x22,  // 0B0
    0x00, 0x01, 0x60, 0xF0, 0x40, 0xE7, 0x00, 0x7C, 0x07, 0x00, 0x48, 0xE7, 0xFF, 0xFE, 0x42, 0x39,  // 0C0
    0x00, 0x22, 0x00, 0x00, 0x20, 0x79, 0x00, 0x22, 0x00, 0x10, 0x32, 0x39, 0x00, 0x22, 0x00, 0x02,  // 0D0
    0x52, 0x41, 0x67, 0x18, 0x20, 0x79, 0x00, 0x22, 0x00, 0x08, 0x30, 0x01, 0x0C, 0x40, 0x01, 0x00,  // 0E0
    0x65, 0x0A, 0x20, 0x79, 0x00, 0x22, 0x00, 0x0C, 0x02, 0x40, 0x00, 0xFF, 0x4E, 0x90, 0x70, 0x10,  // 0F0
    0x72, 0x00, 0x61, 0x14, 0x70, 0x11, 0x72, 0x00, 0x61, 0x0E, 0x70, 0x14, 0x72, 0x15, 0x61, 0x08,  // 100
    0x4C, 0xDF, 0x7F, 0xFF, 0x46, 0xDF, 0x60, 0x9C, 0x13, 0xC0, 0x00, 0x80, 0x01, 0x01, 0x13, 0xC1,  // 110
    0x00, 0x80, 0x01, 0x03, 0x4E, 0x75, 0x40, 0xE7, 0x00, 0x7C, 0x07, 0x00, 0x48, 0xE7, 0xFF, 0xFE,  // 120
    0x20, 0x79, 0x00, 0x22, 0x00, 0x04, 0x4E, 0x90, 0x4C, 0xDF, 0x7F, 0xFF, 0x46, 0xDF, 0x4E, 0x73,  // 130
};
// Twelve rows of 16 bytes fill 0x080-0x13F, that is 0x140 - 0x80 = 0xC0 bytes. A change to the
// code has to keep this size, and the entry addresses below and kTimerByteOffset have to follow
// whatever moves.
static_assert(sizeof(kResidentCode) == SegaSys24Driver::kResidentSize - 0x80);

// Near the top of the RAM at 0xF80000-0xFFFFFF; the 68000's stack grows down from here.
constexpr uint32_t kInitialStack = 0x00FFFFFC;
constexpr uint32_t kStart = 0x000084;
constexpr uint32_t kTrap = 0x000080;
constexpr uint32_t kLevel6 = 0x000126;
// The 68000's autovectors follow vector 24, so level 6 is 24 + 6 = 30, at address 4 x 30 = 0x78.
constexpr int kLevel6Vector = 30;

// The 68000 reads long words high byte first: 0x84 is stored as 00 00 00 84.
void PutLong(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

SS_BOARD_FACTORY(SegaSys24Driver, kTag, kSubtypes, kRecords);

SegaSys24Driver::SegaSys24Driver()
    : ssBoardDriver(kCpuClock),
      opm_(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings())),
      work_(new uint8_t[kWorkSize]()),
      high_(new uint8_t[kHighSize]()) {}

SegaSys24Driver::~SegaSys24Driver() {
  // Closes a log that is still open when the driver goes; s98_ may be null.
  if (s98_) s98_->Close();
}

std::vector<uint8_t> SegaSys24Driver::ResidentProgram(uint8_t timer_byte) {
  std::vector<uint8_t> p(kResidentSize, 0);
  PutLong(&p[0], kInitialStack);
  PutLong(&p[4], kStart);
  // Vectors 2-31 fill 0x08-0x7F, right up to the code. Apart from level 6 they lead to the endless
  // loop at 0x80, so an unexpected exception parks the CPU there instead of running stray bytes.
  for (int v = 2; v < 32; ++v) PutLong(&p[4 * v], v == kLevel6Vector ? kLevel6 : kTrap);
  std::memcpy(&p[0x80], kResidentCode, sizeof(kResidentCode));
  // This is the operand of the MOVEQ at 0x100 that loads D1 for YM2151 register 10h. MOVEQ
  // sign-extends, so 0x88 becomes FFFFFF88, but the MOVE.B that follows sends just the low byte.
  p[kTimerByteOffset] = timer_byte;
  return p;
}

// The byte is the upper 8 bits of timer A's 10-bit value; the lower 2 are written as 0. A period
// lasts 64 x (1024 - value) clocks. At 4 MHz, 0x7D gives 4 x 125 = 500 and 8.384 ms, 0x88 gives
// 544 and 7.68 ms, and 0x79 gives 484 and 8.64 ms, so a larger byte means a faster tempo.
uint8_t SegaSys24Driver::TimerByteFor(uint32_t crc) {
  if (std::find(std::begin(kFastCrcs), std::end(kFastCrcs), crc) != std::end(kFastCrcs)) return 0x88;
  if (std::find(std::begin(kSlowCrcs), std::end(kSlowCrcs), crc) != std::end(kSlowCrcs)) return 0x79;
  return 0x7D;
}

bool SegaSys24Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA SYSTEM24", driver_cpu::kM68000, driver_cpu::kNone, "YM2151");
  // The resident program calls the routine addresses without a check. The default of 0 is its own
  // vector table, not a routine, so a title has to name each routine it uses.
  irq_addr_ = static_cast<uint32_t>(ssBoardOptionOr(config, "irq_addr", 0));
  stop_addr_ = static_cast<uint32_t>(ssBoardOptionOr(config, "stop_addr", 0));
  sound_addr_ = static_cast<uint32_t>(ssBoardOptionOr(config, "sound_addr", 0));
  se_addr_ = static_cast<uint32_t>(ssBoardOptionOr(config, "se_addr", 0));
  data_addr_ = static_cast<uint32_t>(ssBoardOptionOr(config, "data_addr", 0));

  // The area holds at least the resident program and no more than the
  // 68000's 2 MB disk window.
  disk_size_ = static_cast<size_t>(ssBoardOption(*this, config, "disksize", kDefaultDiskSize,
                                                  static_cast<int32_t>(kResidentSize), static_cast<int32_t>(kMaxDiskSize)));
  // Rounds up to whole pages: 0x140 becomes 0x10000 and 0x12345 becomes 0x20000. The largest size,
  // 0x200000, stays as it is, so the mapping ends at 0x1FFFFF, right below the work RAM.
  disk_.assign((disk_size_ + kPage - 1) / kPage * kPage, 0);

  image_length_ = 0;
  ssBoardRegion region{"disk", disk_.data(), disk_size_, false, false, ssBoardSpread::kContiguous, 0,
                       &image_length_};
  region.program = true;  // the disk holds the sound program
  if (!ssBoardLoadRegions(*this, config, &region, 1, ssBoardErrorStyle::kQuiet)) return false;
  // A successful return is not enough: without image bytes there would be no routines to call.
  if (image_length_ == 0) {
    SetError(kErrorText, "No \"disk\" file in the title's ROM list");
    return false;
  }

  cpu_.InitWithAck(&m68000_info, nullptr);  // autovectored
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, static_cast<uint32_t>(disk_.size() - 1), disk_.data());
  cpumem_map_code_ram(0x200000, 0x21FFFF, work_.get());
  // Byte and word reads go to different handlers: the flag, the idle byte and the YM2151 answer to
  // byte reads, the code and the routine addresses to word reads.
  cpumem_install_read8(0x220000, 0x8FFFFF, &SegaSys24Driver::ReadByte);
  cpumem_install_read16(0x220000, 0x8FFFFF, &SegaSys24Driver::ReadWord);
  cpumem_install_write8(0x220000, 0x8FFFFF, &SegaSys24Driver::WriteByte);
  cpumem_map_ram(0xF80000, 0xFFFFFF, high_.get());
  cpumem_finish_map();

  // The sum must be taken before the resident program overwrites the first 0x140 bytes, or it
  // would no longer match a listed value. It covers the loaded bytes without the zero padding.
  timer_byte_ = TimerByteFor(static_cast<uint32_t>(crc32(0L, disk_.data(), static_cast<uInt>(image_length_))));
  const std::vector<uint8_t> resident = ResidentProgram(timer_byte_);
  std::memcpy(disk_.data(), resident.data(), resident.size());
  // Reset has to follow the copy, as the 68000 then fetches its stack pointer from address 0 and
  // its start address from address 4.
  cpu_.Reset();
  opened_ = true;

  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  SegaOpmStart(opm_.get(), config, 256);
  s98_ = SegaOpmOpenLog(config, "system24");
  return true;
}

void SegaSys24Driver::OnTimer(int id) {
  // The idle loop runs with SR 2500h, mask 5, so level 6 gets through. While serving a request the
  // program raises the mask to 7, which keeps the interrupt out of the song and effect calls.
  ssBoardFmInterruptRelay(cpu_, opm_.get(), id, kIrqLevel);
}

bool SegaSys24Driver::Play(int code) {
  // Nothing is called here: the 68000 finds the flag at its next poll and clears it through
  // WriteByte.
  request_ = 1;
  code_ = code;  // a second Play before the program serves the first replaces it
  if (s98_) s98_->Start();
  return true;
}

bool SegaSys24Driver::Stop() {
  // The program adds 1 to the 16-bit code, so 0xFFFF wraps to 0 and selects stop_addr. Play just
  // posts the request, so the log is closed without waiting for the stop routine to run.
  Play(kStopCode);
  if (s98_) s98_->Close();
  return true;
}

// The program fetches each address as a long word, which the 16-bit bus splits into two word
// reads: an irq_addr of 0x6522 gives 0 at 0x220004 and 0x6522 at 0x220006.
uint32_t SegaSys24Driver::MailboxWord(uint32_t address) const {
  auto high = [](uint32_t v) { return v >> 16; };
  auto low = [](uint32_t v) { return v & 0xFFFF; };
  switch (address) {
    case kCodeWord:
      // Code 0x05 calls the song routine with D0 = 6. Code 0x105 calls the effect routine, also
      // with 6, since (0x105 + 1) & 0xFF = 6.
      return static_cast<uint32_t>(code_) & 0xFFFF;
    case 0x220004:
      return high(irq_addr_);
    case 0x220006:
      return low(irq_addr_);
    case 0x220008:
      return high(sound_addr_);
    case 0x22000A:
      return low(sound_addr_);
    case 0x22000C:
      return high(se_addr_);
    case 0x22000E:
      return low(se_addr_);
    case 0x220010:
      return high(stop_addr_);
    case 0x220012:
      return low(stop_addr_);
    case 0x220014:
      return high(data_addr_);
    case 0x220016:
      return low(data_addr_);
    default:
      return 0;
  }
}

uint32_t SegaSys24Driver::ReadByte(uint32_t address) {
  SegaSys24Driver* d = instance_;
  if (!d) return 0;
  switch (address & 0xFFFFFF) {
    case kRequestFlag:
      return static_cast<uint32_t>(d->request_) & 0xFF;
    case kIdle:
      // The idle loop's poll: nothing more to do in this slice.
      d->cpu_.EndSlice();
      return 0;
    case kOpmData:
      return d->opm_->Read(1);
    default:
      return 0;
  }
}

uint32_t SegaSys24Driver::ReadWord(uint32_t address) {
  return instance_ ? instance_->MailboxWord(address & 0xFFFFFF) : 0;
}

void SegaSys24Driver::WriteByte(uint32_t address, uint32_t value) {
  SegaSys24Driver* d = instance_;
  if (!d) return;
  address &= 0xFFFFFF;
  if (address == kRequestFlag) {
    // The value written does not matter. The program clears the flag before it reads the code.
    d->request_ = 0;
  } else if (address == kOpmRegister || address == kOpmData) {
    // Bit 1 of the address tells the two apart: 0x800101 gives port 0, the register number, and
    // 0x800103 gives port 1, its data.
    const int port = static_cast<int>((address >> 1) & 1);
    SegaOpmWrite(d->opm_.get(), d->s98_.get(), port, static_cast<uint8_t>(value));
  }
}
