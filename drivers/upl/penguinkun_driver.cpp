#include "drivers/upl/penguinkun_driver.h"

#include <iterator>

#include "core/timer.h"
#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kTag = "upl";
constexpr const char* kSubtypes[] = {"pkunwar"};
constexpr int kPsgMix = 96;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "pkunwar", {"PENGINKUN WARS"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

// 0000h: JP 9000h.
constexpr uint8_t kReset[] = {0xC3, 0x00, 0x90};

// 9000h, the boot program:
//   DI / IM 1 / LD SP,C7FFh / CALL 0147h / LD HL,F000h / CALL 0B6Fh / EI
//   wait:  IN A,(F2h) / OR A / JR Z,wait / CP 1 / JP NZ,stop
//          DI / CALL 0BCDh / IN A,(F3h) / LD B,A / ADD A,A / ADD A,B / ADD A,A
//          LD B,0 / LD C,A / LD HL,9054h / ADD HL,BC / LD B,6
//   voice: LD A,(HL) / CP 0 / CALL NZ,0C21h / INC HL / DJNZ voice
//          XOR A / OUT (F2h),A / EI / JR wait
//   stop:  LD HL,F000h / CALL 0B6Fh / LD B,6
//   off:   LD A,FFh / CALL 0C21h / DJNZ off
//          CALL 0BCDh / XOR A / OUT (F2h),A / JP wait
constexpr uint8_t kBoot[] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0xC7, 0xCD, 0x47, 0x01, 0x21, 0x00, 0xF0, 0xCD, 0x6F, 0x0B, 0xFB, 0xDB,
    0xF2, 0xB7, 0x28, 0xFB, 0xFE, 0x01, 0xC2, 0x3C, 0x90, 0xF3, 0xCD, 0xCD, 0x0B, 0xDB, 0xF3, 0x47, 0x87,
    0x80, 0x87, 0x06, 0x00, 0x4F, 0x21, 0x54, 0x90, 0x09, 0x06, 0x06, 0x7E, 0xFE, 0x00, 0xC4, 0x21, 0x0C,
    0x23, 0x10, 0xF7, 0xAF, 0xD3, 0xF2, 0xFB, 0x18, 0xD4, 0x21, 0x00, 0xF0, 0xCD, 0x6F, 0x0B, 0x06, 0x06,
    0x3E, 0xFF, 0xCD, 0x21, 0x0C, 0x10, 0xFB, 0xCD, 0xCD, 0x0B, 0xAF, 0xD3, 0xF2, 0xC3, 0x10, 0x90,
};
static_assert(sizeof(kBoot) == PenguinKunDriver::kSongTableAt - PenguinKunDriver::kBootAt);

// The game's voice codes of each song, up to six; 0 is no voice.
constexpr uint8_t kSongs[36][6] = {
    {0x1C, 0x1D, 0x1E}, {0x25, 0x28, 0x29}, {0x00, 0x20, 0x1F}, {0x0D, 0x1D, 0x1E}, {0x09},
    {0x36},             {0x2A, 0x2B, 0x2C}, {0x0A, 0x0B, 0x0C}, {0x43},             {0x16, 0x17, 0x18, 0x19},
    {0x37, 0x38},       {0x57},             {0x40, 0x41, 0x42}, {0x21, 0x0E},       {0x06},
    {0x07},             {0x0F, 0x22},       {0x4F},             {0x50},             {0x51},
    {0x52},             {0x10},             {0x4D, 0x02},       {0x05},             {0x53, 0x54, 0x55},
    {0x03},             {0x04},             {0x43},             {0x46},             {0x44},
    {0x1B},             {0x2D, 0x2E, 0x2F}, {0x35},             {0x4E},             {0x4A, 0x4B, 0x4C, 0x14, 0x15},
    {0x56},
};

// 0038h: save both register sets, CALL 0C38h (the game's sound update),
// restore, EI / RET.
constexpr uint8_t kTick[] = {0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xD9, 0x08, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5,
                             0xFD, 0xE5, 0x00, 0x00, 0x00, 0xCD, 0x38, 0x0C, 0xFD, 0xE1, 0xDD, 0xE1, 0xC1,
                             0xD1, 0xE1, 0xF1, 0xD9, 0x08, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9};
constexpr uint8_t kNmi[] = {0xED, 0x45};
// RET over the game's own waits on the rest of the board.
constexpr uint8_t kReturn[] = {0xC9};
constexpr UplHostPatch kBootProgram[] = {
    {0x0000, kReset, sizeof(kReset)},
    {PenguinKunDriver::kBootAt, kBoot, sizeof(kBoot)},
    {PenguinKunDriver::kSongTableAt, &kSongs[0][0], sizeof(kSongs)},
    {0x0038, kTick, sizeof(kTick)},
    {0x0066, kNmi, sizeof(kNmi)},
    {0x015D, kReturn, sizeof(kReturn)},
    {0x0332, kReturn, sizeof(kReturn)},
};

constexpr Z80MapRow kMap[] = {
    {0x0000, 0x7FFF, Z80MapRow::kRom},
    {0x9000, 0x9FFF, Z80MapRow::kRom},
    {0xE000, 0xFFFF, Z80MapRow::kRom},
    {0xC000, 0xC7FF, Z80MapRow::kRam},
};

// PSG A's register select and data at 0xA000/0xA001, PSG B's at
// 0xA002/0xA003.
constexpr UplHostSpec kSpec = {
    "PENGUIN KUN WARS", {1, 1}, PenguinKunDriver::kPsgClock, 3, kPsgMix, ssBoardErrorStyle::kQuiet,
    {}, kMap, std::size(kMap), 0xA000, 0xAFFF,
    {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, PenguinKunDriver::kIdlePort, kBootProgram, std::size(kBootProgram),
};

}  // namespace

SS_BOARD_FACTORY(PenguinKunDriver, kTag, kSubtypes, kRecords);

PenguinKunDriver::PenguinKunDriver() : UplHostBoardOf(kSpec) {}

void PenguinKunDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(0, CPU_LINE_HOLD);
}

bool PenguinKunDriver::Play(int code) {
  ports_[kRequestPort] = kPlayRequest;
  ports_[kSongPort] = static_cast<uint8_t>(code);
  return true;
}

bool PenguinKunDriver::Stop() {
  ports_[kRequestPort] = kStopRequest;
  return true;
}
