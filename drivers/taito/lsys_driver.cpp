/*
 * Plays a game's sound code without its main program: a small Z80 stub is written over the start
 * of the loaded image and calls the game's own init, play and tick routines. Play and Stop leave a
 * code and a flag in ports_, which the stub's loop polls through PortRead and clears through
 * PortWrite. A 60 Hz timer pulses the interrupt line, and the stub's handler at 0x0038 calls the
 * tick. Writes to the bank register move the 8 KB window at 0x6000. Open only prepares all this;
 * the stub first runs when the CPU is next given time.
 */
#include "drivers/taito/lsys_driver.h"

#include <initializer_list>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

// Variants 1-5 under "taito"; Flipull's titles name it either way.
constexpr const char* kTaitoSubtypes[] = {"flipull2", "puzznic", "palamed", "cachat", "horshoes", "flipull"};
constexpr int kTaitoVariants[] = {1, 2, 3, 4, 5, 1};
// Variants 6-8 under "hotb".
constexpr const char* kHotbSubtypes[] = {"cubybop", "plgirls", "plgirls2"};
constexpr int kFirstHotbVariant = 6;

constexpr int kRecordOpnMix = 128;
constexpr int kOpnMix = 256;

#define LSYS_RECORD(family, subtype, title) \
  {family, subtype, {title}, {{"code", "program code"}}, {{"opn_mix", kRecordOpnMix, "YM2203 mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    LSYS_RECORD("taito", "flipull2", "FLIPULL"),
    LSYS_RECORD("taito", "puzznic", "PUZZNIC"),
    LSYS_RECORD("taito", "palamed", "PALAMEDES"),
    LSYS_RECORD("taito", "cachat", "CACHAT"),
    LSYS_RECORD("taito", "horshoes", "AMERICAN HORSESHOES"),
    LSYS_RECORD("hotb", "cubybop", "CUBY BOP"),
    LSYS_RECORD("hotb", "plgirls", "PLAY GIRLS"),
    LSYS_RECORD("hotb", "plgirls2", "PLAY GIRLS2"),
    {},
};
#undef LSYS_RECORD

// The game's sound routines the stub calls, per variant (index 0 unused).
struct StubTable {
  const char* title;
  uint16_t init, play, tick;
  uint16_t first_play;  // the call with 0xEF before the loop (0: none)
  int tick_bank;        // written to 0xFF08 before each tick (-1: none)
  // The highest bank is the mask itself, so a mask of 31 needs (31 + 1) * 0x2000 = 0x40000 bytes
  // behind program_.
  uint32_t bank_mask;
  bool ret_at_0109;     // a RET planted at 0x0109
};
constexpr StubTable kStubs[] = {
    {},
    {"FLIPULL", 0x0B89, 0x0B48, 0x0C00, 0x0B48, -1, 7, true},
    {"PUZZNIC", 0x01BA, 0x42EF, 0x43A1, 0, -1, 15, false},
    {"PALAMEDES", 0x0101, 0x4500, 0x0321, 0x3D12, -1, 15, true},
    {"CACHAT", 0x59D5, 0x59AD, 0x5A4C, 0x59AD, -1, 15, false},
    {"HORSESHOES", 0x016B, 0x44B5, 0x4582, 0, -1, 15, false},
    {"CUBY BOP", 0x0A4D, 0x0A38, 0x4149, 0x0A38, 0x16, 31, false},
    {"PLAY GIRLS", 0x071F, 0x06EB, 0x1BD8, 0x06EB, 0x03, 31, false},
    {"PLAY GIRLS2", 0x03DF, 0x03FB, 0x40B8, 0x03FB, 0x03, 31, false},
};

constexpr uint16_t kBankRegister = 0xFF08;
constexpr double kTickPeriod = 1.0 / 60.0;

// Stub assembly at a moving address.
struct Stub {
  uint8_t* image;
  uint32_t pc;
  void Emit(std::initializer_list<uint8_t> bytes) {
    // There is no bounds check: the caller sets pc and must keep the bytes clear of the next piece
    // of code.
    for (uint8_t b : bytes) image[pc++] = b;
  }
  // The Z80 takes the low byte first, so a call to 0x0B48 is CD 48 0B.
  void Call(uint16_t target) { Emit({0xCD, uint8_t(target), uint8_t(target >> 8)}); }
};

}  // namespace

void TaitoLsysZ80Driver::Register(ssDriverRegistry& registry) {
  registry.Register("hotb", &TaitoLsysZ80Driver::Create, kRecords);
  registry.Register("taito", &TaitoLsysZ80Driver::Create, kRecords);
}

ssSoundDriver* TaitoLsysZ80Driver::Create(ssIfDriverConfig* config) {
  int variant = 0;
  const int taito = ssBoardMatchSubtype(config, "taito", kTaitoSubtypes, std::size(kTaitoSubtypes));
  if (taito >= 0) variant = kTaitoVariants[taito];
  const int hotb = ssBoardMatchSubtype(config, "hotb", kHotbSubtypes, std::size(kHotbSubtypes));
  // "plgirls" has index 1 and becomes variant 7. Zero is left to mean that neither family matched,
  // and then no driver is made.
  if (hotb >= 0) variant = kFirstHotbVariant + hotb;
  if (variant == 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new TaitoLsysZ80Driver(variant); });
}

TaitoLsysZ80Driver::TaitoLsysZ80Driver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      opn_(Own(ssYM2203::Create(kOpnTimerId, kOpnTimerId, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      tick_(OwnTimer(kTickId, kTickPeriod)),
      program_(new uint8_t[kProgramSize]()) {}

TaitoLsysZ80Driver::~TaitoLsysZ80Driver() {
  delete[] program_;
  // The static handlers test this pointer, so after destruction reads give 0xFF and writes are
  // dropped.
  instance_ = nullptr;
}

bool TaitoLsysZ80Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const StubTable& stub = kStubs[variant_];
  ssBoardDescribe(task.GetDriverInfo(), stub.title, driver_cpu::kZ80, driver_cpu::kNone, "YM2203");
  const int gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const ssBoardRegion regions[] = {{"code", program_, kProgramSize, false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &TaitoLsysZ80Driver::AcknowledgeIrq);
  // 0x6000-0x7FFF has its own row because SelectBank remaps just that range. It starts on the
  // bytes that follow on from the first row, the same ones bank 3 selects.
  const Z80MapRow rows[] = {
      {0x0000, 0x5FFF, Z80MapRow::kRom, program_},
      {0x6000, 0x7FFF, Z80MapRow::kRom, program_ + 0x6000},
      {0x8000, 0x9FFF, Z80MapRow::kRam, ram_ + 0x8000},
      {0xA000, 0xFFFF, Z80MapRow::kNone, nullptr, &TaitoLsysZ80Driver::HandlerRead, &TaitoLsysZ80Driver::HandlerWrite},
  };
  MapZ80(rows, std::size(rows), &TaitoLsysZ80Driver::PortRead, &TaitoLsysZ80Driver::PortWrite);
  opened_ = true;

  // Must follow the load, which would otherwise overwrite the stub, and come before the CPU runs,
  // since execution starts at address 0.
  WriteStub();
  bank_mask_ = stub.bank_mask;
  bank_ = 0;

  cpu_.Reset();
  opn_->Init(static_cast<uint32_t>(kCpuClock), task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(gain);
  task.AddChip(opn_);
  return true;
}

// The reset entry: DI / IM 1 / LD SP,9FFFh / CALL init / [LD A,0EFh / CALL
// play] / the command loop. The interrupt entry saves every register, calls
// the tick (after the tick's bank on the Hot-B boards) and returns with EI.
void TaitoLsysZ80Driver::WriteStub() {
  const StubTable& t = kStubs[variant_];
  Stub s{program_, 0x0000};
  s.Emit({0xF3, 0xED, 0x56, 0x31, 0xFF, 0x9F});
  s.Call(t.init);
  // The init call ran with interrupts off, and this optional call does too, as the first EI comes
  // after it.
  if (t.first_play) {
    s.Emit({0x3E, 0xEF});
    s.Call(t.first_play);
  }
  // EI / loop: IN A,(02h) / OR A / JR Z,loop / IN A,(03h) / DI / CALL play /
  // XOR A / OUT (02h),A / EI / JR loop
  s.Emit({0xFB, 0xDB, 0x02, 0xB7, 0x28, 0xFB, 0xDB, 0x03, 0xF3});
  // The DI before this call and the EI after it keep the tick from breaking into the play routine.
  s.Call(t.play);
  // Jump offsets count from the byte after the jump: 0xFB above is -5 and 0xEF here -17, and both
  // land on IN A,(02h). Changing the length of the loop means recomputing them. With the optional
  // call the code takes 32 bytes and ends at 0x001F, below the interrupt entry.
  s.Emit({0xAF, 0xD3, 0x02, 0xFB, 0x18, 0xEF});

  // Interrupt mode 1, set at the reset entry, jumps here whatever the bus holds.
  s.pc = 0x0038;
  s.Emit({0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5});
  // For Cuby Bop this is 3E 16 32 08 FF, a store of 0x16 to 0xFF08 that arrives in HandlerWrite
  // and switches the bank before the tick runs.
  if (t.tick_bank >= 0) s.Emit({0x3E, uint8_t(t.tick_bank), 0x32, uint8_t(kBankRegister), uint8_t(kBankRegister >> 8)});
  s.Call(t.tick);
  // The pops mirror the pushes in reverse order. EI takes effect after the instruction that
  // follows it, so RET completes before another interrupt can enter.
  s.Emit({0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9});

  // Planted last, over whatever the image holds there, so code that reaches 0x0109 returns to its
  // caller.
  if (t.ret_at_0109) program_[0x0109] = 0xC9;
}

void TaitoLsysZ80Driver::OnTimer(int id) {
  if (id == kTickId) cpu_.PulseLine(0);  // the YM2203's timers raise nothing here
}

// The flag is separate from the code, so code 0, which Stop sends, is noticed like the others. A
// second code posted before the loop looks replaces the first.
void TaitoLsysZ80Driver::Announce(uint8_t code) {
  ports_[kFlagPort] = 1;
  ports_[kCodePort] = code;
}

bool TaitoLsysZ80Driver::Play(int code) {
  Announce(static_cast<uint8_t>(code));
  return true;
}

bool TaitoLsysZ80Driver::Stop() {
  Announce(0);
  return true;
}

void TaitoLsysZ80Driver::SelectBank(uint8_t value) {
  // The mask keeps the bank within the variant's range: 0x16 with mask 31 is bank 22, at offset
  // 0x2C000, while 0x0B with mask 7 is bank 3.
  bank_ = static_cast<int>(value & bank_mask_);
  const uint8_t* bank = program_ + static_cast<uint32_t>(bank_) * 0x2000;
  cpumem_map_rom(0x6000, 0x7FFF, bank);
}

uint32_t TaitoLsysZ80Driver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  // The mapped range starts at 0xA000, so the upper bound is enough. Bit 0 picks the port, which
  // makes 0xA002 and 0xA003 repeat the first two addresses.
  if (a <= 0xA003) return instance_->opn_->Read(a & 1);
  return 0xFF;
}

void TaitoLsysZ80Driver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  if (a <= 0xA003) instance_->opn_->Write(a & 1, data);
  else if (a == kBankRegister) instance_->SelectBank(data);
}

// The stub's idle loop reads port 2: the slice ends there, so an idle board
// costs one pass of the loop per step.
uint8_t TaitoLsysZ80Driver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  // IN A,(n) puts A on the upper half of the port address, so the low byte alone names the port.
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == kFlagPort) instance_->cpu_.EndSlice();
  return instance_->ports_[p];
}

void TaitoLsysZ80Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[static_cast<uint8_t>(port)] = value;
}

// The returned vector has no effect, since the stub selects interrupt mode 1.
int TaitoLsysZ80Driver::AcknowledgeIrq(int) { return 0; }
