// The tempo table: per board, where its sound program's tick comes from
// (a board timer, the vertical blank, a sound chip's timer) and the rate
// the board's clock and divider give, heard through the board's own row: a
// program that keys a note on for a count of ticks, off as long and on
// again (tempotest::Z80TempoProgram), the two onsets' distance held to
// 0.5 % of the rate.

#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/capcom/exedexes_driver.h"
#include "drivers/alpha/exctsccr_driver.h"
#include "drivers/nichibutsu/dacholer_driver.h"
#include "drivers/sega/sega_ufocatch_driver.h"
#include "drivers/upl/mouser_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/nichibutsu/cop01_fixture.h"
#include "tests/drivers/upl/upl_psg_fixture.h"
#include "tests/drivers/universal/universal_fixture.h"

namespace tonetable {

namespace {

using tempotest::Tempo;
using tempotest::Z80Tempo;
using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

// LD A,(address): the usual `read` of a latch in memory; IN A,(port) for
// one on a port.
std::vector<uint8_t> Load(uint16_t address) { return {0x3A, uint8_t(address), uint8_t(address >> 8)}; }
std::vector<uint8_t> In(uint8_t port) { return {0xDB, port}; }
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A chip's writes through memory (its address register at `chip`, data at
// the next address) or ports.
std::vector<uint8_t> Store(const Writes& w, uint16_t chip) {
  return boardtest::Z80WritesStore(w, chip, uint16_t(chip + 1));
}
std::vector<uint8_t> Out(const Writes& w, uint8_t port, uint8_t data_port) {
  return boardtest::Z80WritesOut(w, port, data_port);
}

// The notes' writes and their ends: the YM2203 and YM2151 keys off (their
// release is the fastest), the YM3812's carrier turned down to its least
// level (its release is the slowest), the AY's level 0, the SN76489's
// tone 0 at its least level.
const Writes kOpnOff = {{0x28, 0x00}};
const Writes kOpmOff = {{0x08, 0x00}};
const Writes kOplOff = {{0x43, 0x3F}};
const Writes kAyOff = {{0x08, 0x00}};
Writes AyOn(uint16_t period) { return boardtest::AyToneWrites(period); }

constexpr uint16_t kAy15Period = 213;
constexpr uint16_t kExctSccrAyPeriod = 254;  // 1,789,772 Hz / (16 x 254) = 440.4 Hz  // 1.5 MHz / (16 x 213) = 440.1 Hz

// A tempo row of a Z80 board: the program, played with `code` (the
// program's z.code is what the board makes of it).
Row Z80Row(const char* family, const char* type, const Z80Tempo& z, boardtest::ToneCheck tone, Tempo t,
           int code = 0x10) {
  return TempoRow(family, type, [z, code] { return Z80Title(tempotest::Z80TempoProgram(z), code); }, tone, t);
}

// The Capcom Z80 boards: the tick is the board's fixed timer on the IM 1
// interrupt; RAM from `ram`.
Z80Tempo Capcom(uint16_t ram, Z80Tempo::Arm arm, uint16_t latch, std::vector<uint8_t> on, std::vector<uint8_t> off,
                int ticks) {
  return {.stack = uint16_t(ram + 0x7F0), .state = uint16_t(ram + 0x700), .arm = arm, .read = Load(latch),
          .key_on = std::move(on), .key_off = std::move(off), .ticks = ticks};
}

// The Castle boards' tempo program: the message's NMI reads its code at
// the mailbox's second byte; the tone goes to `chip`.
Z80Tempo DoCastle(uint16_t mailbox, uint16_t chip) {
  return {.stack = 0x8800, .state = 0x8700, .arm = Z80Tempo::kNmi, .read = Load(uint16_t(mailbox + 1)),
          .key_on = universaltest::PsgToneStores(chip), .key_off = boardtest::Z80BytesStore({0x9F}, chip),
          .ticks = 60};
}

// SNK's AY boards: program of `size`, RAM below `stack`, AY 1 at `chip`
// with 440 Hz at its 2 MHz.
Z80Tempo SnkAy(size_t size, uint16_t stack, Z80Tempo::Arm arm, std::vector<uint8_t> read, uint16_t chip, int ticks) {
  return {.size = size, .stack = stack, .state = uint16_t(stack - 0x100), .arm = arm, .read = std::move(read),
          .key_on = Store(AyOn(284), chip), .key_off = Store(kAyOff, chip), .ticks = ticks};
}
constexpr double kSnkAyHz = 2000000.0 / (16 * 284);

// The YM2151's timer A as a board's tick: loaded with `na`, its interrupt
// on (register 14h: load, enable and reset A), each tick's acknowledge
// resetting the flag; it runs at clock / (64 x (1024 - na)).
Writes OpmTimerA(int na) { return {{0x10, uint8_t(na >> 2)}, {0x11, uint8_t(na & 3)}, {0x14, 0x15}}; }
const Writes kOpmTimerAck = {{0x14, 0x15}};
double OpmTimerAHz(double clock, int na) { return clock / (64.0 * (1024 - na)); }

// The Taito communication chip, slave side, as the Taito rows read it:
// slot 0's code in A (B is used too).
std::vector<uint8_t> CommSlot0(uint16_t select) {
  const uint8_t lo = uint8_t(select), hi = uint8_t(select >> 8), dlo = uint8_t(select + 1), dhi = uint8_t((select + 1) >> 8);
  return {0xAF, 0x32, lo, hi, 0x3A, dlo, dhi, 0x47, 0x3A, dlo, dhi, 0x07, 0x07, 0x07, 0x07, 0xB0};
}
// Taito's YM2151 mailbox boards: RAM at 8000h-8FFFh, the chip at 9000h,
// the mailbox at A000h announced by the NMI; the tick is the YM2151's
// timer A.
Z80Tempo TaitoOpm(int na) {
  return {.size = 0x10000, .stack = 0x8FF0, .state = 0x8F00, .arm = Z80Tempo::kNmi, .read = CommSlot0(0xA000),
          .ack = Store(kOpmTimerAck, 0x9000), .setup = Store(OpmTimerA(na), 0x9000),
          .key_on = Store(boardtest::OpmToneWrites(), 0x9000), .key_off = Store(kOpmOff, 0x9000), .ticks = 40};
}
constexpr int kTaitoOpmTimer = 1024 - 312;  // 200.3 Hz at 4 MHz

// The YM3526/YM3812 timer 1 as a board's tick: `steps` of 288 clocks
// (register 02h holds 256 - steps), started with its interrupt unmasked;
// each tick's acknowledge resets the flags (04h = 80h), which leaves the
// timer running. Timer 2 is started and stopped first, once its first
// expiry has passed: the chip's timers run from its creation (timer 2 every
// 3.125 ms) until the program first starts or stops them, an expiry the
// scheduler has reached still comes, and every expiry reloads the timer
// and reaches the board.
Writes OplTimer1(int steps) { return {{0x02, uint8_t(256 - steps)}, {0x04, 0x02}, {0x04, 0x01}}; }
// The wait before it: LD BC,2000 / DEC BC / LD A,B / OR C / JR NZ: 52,000
// cycles, 6.5 ms at 8 MHz.
const std::vector<uint8_t> kOplSettle = {0x01, 0xD0, 0x07, 0x0B, 0x78, 0xB1, 0x20, 0xFB};
const Writes kOplTimerAck = {{0x04, 0x80}};
double OplTimer1Hz(double clock, int steps) { return clock / (288.0 * steps); }
// 69 steps: about 201 Hz at 4 MHz.
constexpr int kOplTimer = 69;

// The Tecmo NMI boards with an OPL ticked by its timer 1: the code at
// `latch`, RAM below `stack`, the chip at `chip`.
Z80Tempo TecmoOpl(uint16_t latch, uint16_t stack, uint16_t chip) {
  return {.size = 0x8000, .stack = stack, .state = uint16_t(stack - 0x100), .arm = Z80Tempo::kNmi,
          .read = Load(latch), .ack = Store(kOplTimerAck, chip), .setup = Cat(kOplSettle, Store(OplTimer1(kOplTimer), chip)),
          .key_on = Store(boardtest::OplToneWrites(), chip), .key_off = Store(kOplOff, chip), .ticks = 40};
}

// An OPL board on ports `port`/`port` + 1, ticked by the chip's timer 1.
Z80Tempo OplPorts(size_t size, uint16_t stack, Z80Tempo::Arm arm, std::vector<uint8_t> read, uint8_t port) {
  const uint8_t data = uint8_t(port + 1);
  return {.size = size, .stack = stack, .state = uint16_t(stack - 0x100), .arm = arm, .read = std::move(read),
          .ack = Out(kOplTimerAck, port, data), .setup = Cat(kOplSettle, Out(OplTimer1(kOplTimer), port, data)),
          .key_on = Out(boardtest::OplToneWrites(), port, data), .key_off = Out(kOplOff, port, data), .ticks = 40};
}

// The Konami Twin16 boards: the YM2151 (C000h) is not on the Z80's
// interrupt, so the program polls timer A's status bit (C001h bit 0); the
// code, with the interrupt that stays masked, at A000h.
Z80Tempo Twin16(int na) {
  return {.size = 0x8000, .stack = 0x87F0, .state = 0x8700, .arm = Z80Tempo::kInTick, .read = Load(0xA000),
          .code = 0x12, .ack = Store(kOpmTimerAck, 0xC000), .setup = Store(OpmTimerA(na), 0xC000),
          .key_on = Store(boardtest::OpmToneWrites(), 0xC000), .key_off = Store(kOpmOff, 0xC000), .ticks = 40,
          .poll_tick = {0x3A, 0x01, 0xC0, 0xE6, 0x01}};
}
constexpr int kOpm358Timer = 1024 - 280;  // 199.8 Hz at 3,579,545 Hz

}  // namespace

std::vector<Row> RowsTempo() {
  const Tempo k240 = {"the board's 240 Hz timer", 240.0, 48};
  return {
      // Capcom. The YM2203 boards (the chips in the variant's window, the
      // latch polled): Commando, the OPN2 board and Side Arms.
      Z80Row("capcom", "commando",
             Capcom(0x7000, Z80Tempo::kPoll, 0x6000, Store(boardtest::OpnToneWrites(), 0x8000), Store(kOpnOff, 0x8000), 48),
             {.hz = boardtest::OpnToneHz(1500000.0)}, k240),
      Z80Row("capcom", "opn2",
             Capcom(0x7000, Z80Tempo::kPoll, 0xC800, Store(boardtest::OpnToneWrites(), 0xE000), Store(kOpnOff, 0xE000), 48),
             {.hz = boardtest::OpnToneHz(1500000.0)}, k240),
      Z80Row("capcom", "sidearms",
             Capcom(0x7000, Z80Tempo::kPoll, 0xD000, Store(boardtest::OpnToneWrites(), 0xF000), Store(kOpnOff, 0xF000), 48),
             {.hz = boardtest::OpnToneHz(4000000.0)}, k240),
      // 1942 (AY 1 at 8000h), Exed Exes (SN76489 #1 at 8002h) and Vulgus
      // (its AY at 8000h; its code lasts one interrupt, so the tick reads
      // it).
      Z80Row("capcom", "1942",
             Capcom(0x6000, Z80Tempo::kPoll, 0x6000, Store(AyOn(kAy15Period), 0x8000), Store(kAyOff, 0x8000), 48),
             {.hz = 1500000.0 / (16 * kAy15Period)}, {"the board's 239.6 Hz timer", 239.6, 48}),
      Z80Row("capcom", "exedexes",
             Capcom(0x4000, Z80Tempo::kPoll, 0x6000,
                    boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kAy15Period), 0x8002),
                    boardtest::Z80BytesStore({0x9F}, 0x8002), 48),
             {.hz = ExedexesDriver::kSnClock / (32.0 * kAy15Period)}, k240),
      Z80Row("capcom", "vulgus",
             Capcom(0x4000, Z80Tempo::kInTick, 0x6000, Store(AyOn(kAy15Period), 0x8000), Store(kAyOff, 0x8000), 96),
             {.hz = ExedexesDriver::kPsgClock / (16.0 * kAy15Period)}, {"the board's 480 Hz timer", 480.0, 96}),
      // Universal: the Castle boards' 476.8 Hz interrupt; the message's
      // NMI arms the count. The fourth SN76489A is written at the last
      // address of the chip page (EFFFh; AFFFh on Do! Run Run, whose
      // mailbox and chip pages trade places).
      Z80Row("universal", "docastle", DoCastle(0xA000, 0xEFFF), {.hz = universaltest::kToneHz},
             {"the board's interrupt timer", 476.8, 60}),
      Z80Row("universal", "dorunrun", DoCastle(0xE000, 0xAFFF), {.hz = universaltest::kToneHz},
             {"the board's interrupt timer", 476.8, 60}),
      // SNK's AY boards: HAL21 and Jumping Cross (220 and 244 Hz; the
      // code's NMI stands until C000h is read), Main Event (244 Hz; the
      // code by NMI) and Vanguard II (the 244 Hz timer on the NMI, the
      // code held on the interrupt line, which stays masked).
      Z80Row("snk", "hal21", SnkAy(0x4000, 0x8800, Z80Tempo::kNmi, Cat(Load(0xC000), Load(0xA000)), 0xE000, 44),
             {.hz = kSnkAyHz}, {"the board's 220 Hz timer", 220.0, 44}),
      Z80Row("snk", "jcross", SnkAy(0x4000, 0x8800, Z80Tempo::kNmi, Cat(Load(0xC000), Load(0xA000)), 0xE000, 48),
             {.hz = kSnkAyHz}, {"the board's 244 Hz timer", 244.0, 48}),
      Z80Row("snk", "mainsnk", SnkAy(0x8000, 0x8800, Z80Tempo::kNmi, Load(0xA000), 0xE000, 48), {.hz = kSnkAyHz},
             {"the board's 244 Hz timer", 244.0, 48}),
      Z80Row("snk", "vangrd2",
             [] {
               Z80Tempo z = SnkAy(0x4000, 0xE800, Z80Tempo::kInTick, Load(0x4000), 0x8000, 48);
               z.tick_nmi = true;
               return z;
             }(),
             {.hz = kSnkAyHz}, {"the board's 244 Hz timer on the NMI", 244.0, 48}),
      // Nichibutsu: Tube Panic's 120 Hz interrupt (cleared by a read of
      // D000h; the code, ORed with 80h, at port 06h, the tone on AY #3);
      // Mighty Guy's YM3526 timer 1 (steps of 288 clocks at 4 MHz; cleared
      // at 8000h; the code doubled and ORed with 1 at port 06h); Dacholer's
      // 60 Hz interrupt, which its program turns on with a 1 at port 04h.
      Z80Row("nichibutsu", "tubep",
             {.stack = 0xE800, .state = 0xE700, .arm = Z80Tempo::kPoll, .read = In(0x06), .code = 0x90,
              .ack = Load(0xD000), .key_on = Out(AyOn(cop01test::kPeriod), 4, 5), .key_off = Out(kAyOff, 4, 5),
              .ticks = 24},
             {.hz = 1248000.0 / (16 * cop01test::kPeriod)}, {"the board's 120 Hz timer", 120.0, 24}),
      Z80Row("nichibutsu", "mightguy",
             {.size = 0x8000, .stack = 0xC800, .state = 0xC700, .arm = Z80Tempo::kPoll, .read = In(0x06),
              .code = 0x21, .ack = Cat(Load(0x8000), Out(kOplTimerAck, 0, 1)), .setup = Cat(kOplSettle, Out(OplTimer1(kOplTimer), 0, 1)),
              .key_on = Out(boardtest::OplToneWrites(), 0, 1), .key_off = Out(kOplOff, 0, 1), .ticks = 40},
             {.hz = boardtest::OplToneHz(4000000.0)},
             {"the YM3526's timer 1", OplTimer1Hz(4000000.0, kOplTimer), 40}),
      Z80Row("nichibutsu", "dacholer",
             {.size = 0x1000, .stack = 0xE800, .state = 0xE700, .arm = Z80Tempo::kNmi, .read = In(0x00),
              .code = 0x12, .setup = {0x3E, 0x01, 0xD3, 0x04}, .key_on = Out(AyOn(177), 0x87, 0x86),
              .key_off = Out(kAyOff, 0x87, 0x86), .ticks = 12},
             {.hz = DachokerDriver::kPsgClock / (16.0 * 177)}, {"the board's 60 Hz timer", 60.0, 12}, 0x12),
      // Taito's YM2151 mailbox boards, ticked by the chip's timer A:
      // Rainbow Islands and Full Throttle at 4 MHz.
      Z80Row("taito", "rainbow", TaitoOpm(kTaitoOpmTimer), {.hz = boardtest::OpmToneHz(4000000.0)},
             {"the YM2151's timer A", OpmTimerAHz(4000000.0, kTaitoOpmTimer), 40}),
      Z80Row("taito", "fullt", TaitoOpm(kTaitoOpmTimer), {.hz = boardtest::OpmToneHz(4000000.0)},
             {"the YM2151's timer A", OpmTimerAHz(4000000.0, kTaitoOpmTimer), 40}),
      // Taito's YM2203 boards on their 60 Hz timer: The NewZealand Story
      // (the line held until a write to D000h; the code polled at EF10h,
      // the chip at B000h) and Kiki Kaikai (9FFFh, C000h).
      Z80Row("taito", "tnzs",
             {.size = 0x10000, .stack = 0xEF00, .state = 0xEE00, .arm = Z80Tempo::kPoll, .read = Load(0xEF10),
              .ack = {0x32, 0x00, 0xD0}, .key_on = Store(boardtest::OpnToneWrites(), 0xB000),
              .key_off = Store(kOpnOff, 0xB000), .ticks = 12},
             {.hz = boardtest::OpnToneHz(3000000.0)}, {"the board's 60 Hz timer", 60.0, 12}),
      Z80Row("taito", "kikikai",
             {.size = 0x10000, .stack = 0x9F00, .state = 0x9E00, .arm = Z80Tempo::kPoll, .read = Load(0x9FFF),
              .key_on = Store(boardtest::OpnToneWrites(), 0xC000), .key_off = Store(kOpnOff, 0xC000), .ticks = 12},
             {.hz = boardtest::OpnToneHz(3000000.0)}, {"the board's 60 Hz timer", 60.0, 12}),
      // The MSM5232 boards: the interrupt every 20 ticks of the board's
      // 1200 Hz timer on the two-YM2149 layout (the code's NMI at C000h,
      // the chip at 8000h), every 10 on the Fairyland layout (D800h,
      // C800h).
      Z80Row("taito", "msm5232_ym2",
             {.stack = 0x4800, .state = 0x4700, .arm = Z80Tempo::kNmi, .read = Load(0xC000),
              .key_on = Store(AyOn(250), 0x8000), .key_off = Store(kAyOff, 0x8000), .ticks = 12},
             {.hz = 2000000.0 / (16.0 * 250)}, {"the board's timer / 20", 60.0, 12}),
      Z80Row("taito", "msm5232_ym1dac",
             {.size = 0xC000, .stack = 0xC800, .state = 0xC700, .arm = Z80Tempo::kNmi, .read = Load(0xD800),
              .key_on = Store(AyOn(250), 0xC800), .key_off = Store(kAyOff, 0xC800), .ticks = 24},
             {.hz = 2000000.0 / (16.0 * 250)}, {"the board's timer / 10", 120.0, 24}),
      // Tecmo: Gemini Wing's YM3526 (A000h, the code at C000h), Rygar's
      // YM3812 (8000h, C000h) and Tecmo Bowl's first YM3812 (D000h, E010h),
      // each ticked by its timer 1 and cleared by the flag reset; Solomon's
      // Key's 120 Hz pulse (the code at 8000h, the AY at ports 10h/11h).
      Z80Row("tecmo", "gemini", TecmoOpl(0xC000, 0x8800, 0xA000), {.hz = boardtest::OplToneHz(4000000.0)},
             {"the YM3526's timer 1", OplTimer1Hz(4000000.0, kOplTimer), 40}),
      Z80Row("tecmo", "rygar", TecmoOpl(0xC000, 0x4800, 0x8000), {.hz = boardtest::OplToneHz(4000000.0)},
             {"the YM3812's timer 1", OplTimer1Hz(4000000.0, kOplTimer), 40}),
      Z80Row("tecmo", "tbowl", TecmoOpl(0xE010, 0xC800, 0xD000), {.hz = boardtest::OplToneHz(4000000.0)},
             {"the first YM3812's timer 1", OplTimer1Hz(4000000.0, kOplTimer), 40}),
      Z80Row("tecmo", "solomon",
             {.size = 0x8000, .stack = 0x4800, .state = 0x4700, .arm = Z80Tempo::kNmi, .read = Load(0x8000),
              .key_on = Out(AyOn(213), 0x10, 0x11), .key_off = Out(kAyOff, 0x10, 0x11), .ticks = 24},
             {.hz = 1500000.0 / (16 * 213)}, {"the board's 120 Hz timer", 120.0, 24}),
      // UPL's Mouser: the 240 Hz timer on the NMI, which only the
      // program's write to 4000h lowers; the code (on the interrupt line,
      // which stays masked) read at 3000h, the tone on PSG 1 (register port
      // 01h, data 00h).
      Z80Row("upl", "mouser",
             {.size = 0x1000, .stack = 0x2400, .state = 0x2300, .tick_nmi = true, .arm = Z80Tempo::kInTick,
              .read = Load(0x3000), .ack = {0x32, 0x00, 0x40},
              .key_on = Out(AyOn(upltest::kTonePeriod), 0x01, 0x00), .key_off = Out(kAyOff, 0x01, 0x00), .ticks = 48},
             {.hz = upltest::AyToneHz(MouserDriver::kPsgClock)}, {"the board's 240 Hz timer on the NMI", 240.0, 48}),
      // Alpha's Exciting Soccer: the 65 Hz interrupt (its 4 kHz NMI only
      // returns); the code polled at C00Dh, AY 1 at ports 83h/82h.
      Z80Row("alpha", "exctsccr",
             {.size = 0x9000, .stack = 0xA800, .state = 0xA700, .arm = Z80Tempo::kPoll, .read = Load(0xC00D),
              .key_on = Out(AyOn(kExctSccrAyPeriod), 0x83, 0x82), .key_off = Out(kAyOff, 0x83, 0x82), .ticks = 13},
             {.hz = ExctSccrDriver::kPsgClock / (16.0 * kExctSccrAyPeriod), .min_rms = 20.0},
             {"the board's 65 Hz timer", 65.0, 13}),
      // Sega System 1 (its 240 Hz pulse; the code's NMI at E000h, PSG #1
      // at A000h at 2 MHz) and the first UFO Catcher (240 Hz, cleared by
      // the acknowledge; the code polled at E000h, PSG #1 at 4000h).
      Z80Row("sega", "system1",
             {.size = 0x8000, .stack = 0x8800, .state = 0x8700, .arm = Z80Tempo::kNmi, .read = Load(0xE000),
              .key_on = boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(0x80), 0xA000),
              .key_off = boardtest::Z80BytesStore({0x9F}, 0xA000), .ticks = 48},
             {.hz = 2000000.0 / (32.0 * 0x80)}, k240),
      Z80Row("sega", "ufocatch",
             {.size = 0x2000, .stack = 0x27F0, .state = 0x2700, .arm = Z80Tempo::kPoll, .read = Load(0xE000),
              .key_on = boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(0x80), UfoCatcherDriver::kPsg1Address),
              .key_off = boardtest::Z80BytesStore({0x9F}, UfoCatcherDriver::kPsg1Address), .ticks = 48},
             {.hz = UfoCatcherDriver::kPsg1Clock / (32.0 * 0x80)}, k240),
      // Toaplan's YM3812 Z80 boards on the chip's timer 1: the generic board
      // (3.5 MHz, the code polled at 8000h), Wardner (3.5 MHz, C000h) and
      // Snow Bros. (3 MHz at ports 02h/03h, the code's NMI at port 04h).
      Z80Row("toaplan", "generic", OplPorts(0x8000, 0xFFF0, Z80Tempo::kPoll, Load(0x8000), 0x00),
             {.hz = boardtest::OplToneHz(3500000.0)}, {"the YM3812's timer 1", OplTimer1Hz(3500000.0, kOplTimer), 40}),
      Z80Row("toaplan", "wardner", OplPorts(0x8000, 0xD000, Z80Tempo::kPoll, Load(0xC000), 0x00),
             {.hz = boardtest::OplToneHz(3500000.0)}, {"the YM3812's timer 1", OplTimer1Hz(3500000.0, kOplTimer), 40}),
      Z80Row("toaplan", "snowbros", OplPorts(0x8000, 0x8800, Z80Tempo::kNmi, In(0x04), 0x02),
             {.hz = boardtest::OplToneHz(3000000.0)}, {"the YM3812's timer 1", OplTimer1Hz(3000000.0, kOplTimer), 40}),
      // Konami: the Twin16 boards poll the YM2151's timer A; Chequered
      // Flag's YM2151 pulses the NMI at each expiry (the code at D000h, the
      // chip at C000h).
      Z80Row("konami", "twin16", Twin16(kOpm358Timer), {.hz = boardtest::OpmToneHz(3579545.0)},
             {"the YM2151's timer A, polled", OpmTimerAHz(3579545.0, kOpm358Timer), 40}, 0x12),
      Z80Row("konami", "88games", Twin16(kOpm358Timer), {.hz = boardtest::OpmToneHz(3579545.0)},
             {"the YM2151's timer A, polled", OpmTimerAHz(3579545.0, kOpm358Timer), 40}, 0x12),
      Z80Row("konami", "blkpanther", Twin16(kOpm358Timer), {.hz = boardtest::OpmToneHz(3579545.0)},
             {"the YM2151's timer A, polled", OpmTimerAHz(3579545.0, kOpm358Timer), 40}, 0x12),
      Z80Row("konami", "hcrash", Twin16(kOpm358Timer), {.hz = boardtest::OpmToneHz(3579545.0)},
             {"the YM2151's timer A, polled", OpmTimerAHz(3579545.0, kOpm358Timer), 40}, 0x12),
      Z80Row("konami", "salamander", Twin16(kOpm358Timer), {.hz = boardtest::OpmToneHz(3579545.0)},
             {"the YM2151's timer A, polled", OpmTimerAHz(3579545.0, kOpm358Timer), 40}, 0x12),
      Z80Row("konami", "thundercross", Twin16(kOpm358Timer), {.hz = boardtest::OpmToneHz(3579545.0)},
             {"the YM2151's timer A, polled", OpmTimerAHz(3579545.0, kOpm358Timer), 40}, 0x12),
      Z80Row("konami", "tmnt", Twin16(kOpm358Timer), {.hz = boardtest::OpmToneHz(3579545.0)},
             {"the YM2151's timer A, polled", OpmTimerAHz(3579545.0, kOpm358Timer), 40}, 0x12),
      Z80Row("konami", "chqflag",
             {.size = 0x8000, .stack = 0xF000, .state = 0xEF00, .tick_nmi = true, .arm = Z80Tempo::kInTick,
              .read = Load(0xD000), .ack = Store(kOpmTimerAck, 0xC000), .setup = Store(OpmTimerA(kOpm358Timer), 0xC000),
              .key_on = Store(boardtest::OpmToneWrites(), 0xC000), .key_off = Store(kOpmOff, 0xC000), .ticks = 40},
             {.hz = boardtest::OpmToneHz(3579545.0)},
             {"the YM2151's timer A on the NMI", OpmTimerAHz(3579545.0, kOpm358Timer), 40}),
  };
}

}  // namespace tonetable
