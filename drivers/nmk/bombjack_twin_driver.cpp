#include "drivers/nmk/bombjack_twin_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/nmk/m68k_patch.h"
#include "sound/chips/msm6295.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kNmk = "nmk";
constexpr const char* kTecmo = "tecmo";
// Variant numbers: bjtwin 0, sabotenb 1, quizpani 3 under "nmk"; nouryoku 2
// under "tecmo".
constexpr const char* kNmkSubtypes[] = {"bjtwin", "sabotenb", "quizpani"};
constexpr int kNmkVariants[] = {0, 1, 3};
constexpr const char* kTecmoSubtypes[] = {"nouryoku"};

constexpr int kPcmMix = 384;

const ssDriverTypeRecord kRecords[] = {
    {kNmk, "bjtwin", {"BOMBJACK TWIN"},
     {{"code", "main memory"}, {"pcm1", "PCM1 data"}, {"pcm2", "PCM2 data"}},
     {{"pcm1_mix", kPcmMix, "PCM1 mixing level"}, {"pcm2_mix", kPcmMix, "PCM2 mixing level"}}},
    {kNmk, "sabotenb", {"SABOTEN BOMBERS"},
     {{"code", "main memory"}, {"pcm1", "PCM1 data"}, {"pcm2", "PCM2 data"}},
     {{"pcm1_mix", kPcmMix, "PCM1 mixing level"}, {"pcm2_mix", kPcmMix, "PCM2 mixing level"}}},
    {kTecmo, "nouryoku", {"NOURYOKU KOUJOU IINKAI"},
     {{"code", "main memory"}, {"pcm1", "PCM1 data"}, {"pcm2", "PCM2 data"}},
     {{"pcm1_mix", kPcmMix, "PCM1 mixing level"}, {"pcm2_mix", kPcmMix, "PCM2 mixing level"}}},
    {kNmk, "quizpani", {"QUIZ PANICURU FANTASY"}, {{"code", "main memory"}, {"pcm1", "PCM data"}},
     {{"pcm1_mix", kPcmMix, "PCM mixing level"}}},
    {},
};

// Main loops: the banks of both chips (0-3 for #0, 0 for #1), then idle on
// CLR.W (A6). Saboten Bombers and Nouryoku enable interrupts first; Quiz
// Panicuru has one chip and its handlers at 0x100000.
constexpr uint16_t kLoopBjtwin[] = {
    0x33FC, 0x0000, 0x0008, 0x4020, 0x33FC, 0x0001, 0x0008, 0x4022, 0x33FC, 0x0002, 0x0008, 0x4024,
    0x33FC, 0x0003, 0x0008, 0x4026, 0x33FC, 0x0000, 0x0008, 0x4028, 0x33FC, 0x0000, 0x0008, 0x402A,
    0x33FC, 0x0000, 0x0008, 0x402C, 0x33FC, 0x0000, 0x0008, 0x402E, 0x4DF9, 0x0008, 0x5000, 0x4256, 0x60FC};
constexpr uint16_t kLoopEnabled[] = {
    0x33FC, 0x0000, 0x0008, 0x4020, 0x33FC, 0x0001, 0x0008, 0x4022, 0x33FC, 0x0002, 0x0008, 0x4024,
    0x33FC, 0x0003, 0x0008, 0x4026, 0x33FC, 0x0000, 0x0008, 0x4028, 0x33FC, 0x0000, 0x0008, 0x402A,
    0x33FC, 0x0000, 0x0008, 0x402C, 0x33FC, 0x0000, 0x0008, 0x402E, 0x46FC, 0x2000, 0x4DF9, 0x0008,
    0x5000, 0x4256, 0x60FC};
constexpr uint16_t kLoopQuizpani[] = {0x33FC, 0x0000, 0x0010, 0x4020, 0x33FC, 0x0001, 0x0010, 0x4022,
                                      0x33FC, 0x0002, 0x0010, 0x4024, 0x33FC, 0x0003, 0x0010, 0x4026,
                                      0x46FC, 0x2000, 0x4DF9, 0x0017, 0x5000, 0x4256, 0x60FC};
// Interrupt routines: save D0-D7/A0-A6, the game's sound routines, restore,
// release the line (CLR.B 0x085002), RTE.
constexpr uint16_t kIrqBjtwin[] = {0x48E7, 0xFFFE, 0x4EB9, 0x0000, 0x8F54, 0x4EB9, 0x0000,
                                   0x9072, 0x4CDF, 0x7FFF, 0x4239, 0x0008, 0x5002, 0x4E73};
constexpr uint16_t kIrqSabotenb[] = {0x48E7, 0xFFFE, 0x4EB9, 0x0000, 0x0206, 0x4EB9, 0x0000,
                                     0x0302, 0x4CDF, 0x7FFF, 0x4239, 0x0008, 0x5002, 0x4E73};
constexpr uint16_t kIrqNouryoku[] = {0x48E7, 0xFFFE, 0x4EB9, 0x0000, 0x07F0, 0x4CDF,
                                     0x7FFF, 0x4239, 0x0008, 0x5002, 0x4E73};

template <size_t N>
constexpr ssNmkCodeBlock Block(uint32_t at, const uint16_t (&words)[N]) {
  return {at, words, N};
}

// One board: its title, code blocks, interrupt, timing and bus.
struct Board {
  const char* title;
  ssNmkCodeBlock loop;
  ssNmkCodeBlock irq;  // count 0: none
  int line;
  int stop_code;
  double rate;
  uint32_t bank_modulus;
  uint32_t handlers, handlers_end;
  uint32_t oki0, oki1;    // oki1 0: one chip
  uint32_t bank0, bank1;  // the first section's address; bank1 0: none
  uint32_t idle, release;
  uint32_t work, work_end;
  uint32_t code_at;       // where Play stores the code's word
  // Codes below `direct` are stored as they are, those up to `last` as
  // 0x8000 + code - direct, the rest as 0; `direct` 0: every code as it is.
  uint32_t direct, last;
};

const Board kBoards[] = {
    {"BOMBJACK TWIN", Block(0x00C964, kLoopBjtwin), Block(0x009680, kIrqBjtwin), 1, 0, 112.0, 0x100000, 0x084000,
     0x085FFF, 0x084000, 0x084010, 0x084020, 0x084028, 0x085000, 0x085002, 0x0F0000, 0x0FFFFF, 0x0FFFF0, 11, 38},
    {"SABOTEN BOMBERS", Block(0x00E010, kLoopEnabled), Block(0x0091D4, kIrqSabotenb), 1, 0, 112.0, 0x100000,
     0x084000, 0x085FFF, 0x084000, 0x084010, 0x084020, 0x084028, 0x085000, 0x085002, 0x0F0000, 0x0FFFFF, 0x0FFFF0,
     32, 59},
    {"NOURYOKU KOUJOU", Block(0x00238A, kLoopEnabled), Block(0x000484, kIrqNouryoku), 4, 127, 112.0, 0x100000,
     0x084000, 0x085FFF, 0x084000, 0x084010, 0x084020, 0x084028, 0x085000, 0x085002, 0x0F0000, 0x0FFFFF, 0x0F9C98,
     0, 0},
    {"QUIZ PANICURU", Block(0x003B0C, kLoopQuizpani), (ssNmkCodeBlock{0, nullptr, 0}), 4, 0, 224.0, 0x300000,
     0x100000, 0x17FFFF, 0x104000, 0, 0x104020, 0, 0x175000, 0x175002, 0x180000, 0x1FFFFF, 0x18FFF0, 26, 254},
};

constexpr uint32_t kProgramEnd = 0x07FFFF;
// Quiz Panicuru's second program area, and where its byte lanes start.
constexpr uint32_t kUpperProgram = 0x200000;
constexpr uint32_t kUpperProgramEnd = 0x33FFFF;
constexpr uint8_t kOpenBus = 0xFF;
constexpr int kPacingSamples = 4;

}  // namespace

// The same factory and records under both tags.
void BombjackTwinDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kNmk, &BombjackTwinDriver::Create, kRecords);
  registry.Register(kTecmo, &BombjackTwinDriver::Create, kRecords);
}

ssSoundDriver* BombjackTwinDriver::Create(ssIfDriverConfig* config) {
  int variant = ssBoardMatchSubtype(config, kNmk, kNmkSubtypes, std::size(kNmkSubtypes));
  if (variant >= 0) {
    variant = kNmkVariants[variant];
  } else if (ssBoardMatchSubtype(config, kTecmo, kTecmoSubtypes, std::size(kTecmoSubtypes)) == 0) {
    variant = kNouryoku;
  } else {
    return nullptr;
  }
  return ssCreateDriverOnce(instance_, [&] { return new BombjackTwinDriver(variant); });
}

BombjackTwinDriver::BombjackTwinDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  // Quiz Panicuru carries one chip.
  oki_[0] = Own(new ssMSM6295());
  if (variant_ != kQuizpani) oki_[1] = Own(new ssMSM6295());
}

BombjackTwinDriver::~BombjackTwinDriver() { instance_ = nullptr; }

bool BombjackTwinDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_];
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kM68000, driver_cpu::kNone,
                  oki_[1] ? "MSM6295 x2" : "MSM6295");
  const int pcm_mix[2] = {ssBoardOptionOr(config, "pcm1_mix", kPcmMix), ssBoardOptionOr(config, "pcm2_mix", kPcmMix)};

  if (!LoadCode(config)) return false;

  PatchProgram();
  line_ = board.line;
  stop_code_ = board.stop_code;
  rate_ = board.rate;
  bank_modulus_ = board.bank_modulus;
  for (int n = 0; n < 2; ++n)
    if (oki_[n]) std::memcpy(view_[n], pcm_[n], kViewSize);

  cpu_.Init(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  MapBoard();
  StartCpu();

  irq_timer_ = OwnTimer(kIrqTimerId, 1.0 / rate_);
  for (int n = 0; n < 2; ++n) {
    if (!oki_[n]) continue;
    task.StartChip(oki_[n], pcm_mix[n], kOkiRate, view_[n], kViewSize);
  }

  cpu_.Execute(kBootCycles);  // ends at the first idle turn

  // OnTimer ignores it: it keeps the program within four samples of the
  // chips' rendering.
  pacing_timer_ = OwnTimer(kPacingTimerId, double(kPacingSamples) / task.GetSettings().effective_sampling_rate());
  return true;
}

// Each program item is one byte lane of the 16-bit ROM (offset 0 the even
// bytes, 1 the odd ones), except Quiz Panicuru's image below 0x200000: a
// whole program stored low byte first.
bool BombjackTwinDriver::LoadCode(ssIfDriverConfig* config) {
  ssBoardRegion lanes = {"code", main_, sizeof(main_), false};
  lanes.spread = ssBoardSpread::kAlternate;
  ssBoardRegion pcm1 = {"pcm1", pcm_[0], kPcmSize, false};
  ssBoardRegion pcm2 = {"pcm2", pcm_[1], kPcmSize, false};
  if (variant_ != kQuizpani) {
    const ssBoardRegion regions[] = {lanes, pcm1, pcm2};
    return ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);
  }
  lanes.from_offset = kUpperProgram;
  ssBoardRegion image = {"code", main_, sizeof(main_), false, true};
  const ssBoardRegion regions[] = {lanes, image, pcm1};
  return ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);
}

void BombjackTwinDriver::PatchProgram() {
  const Board& board = kBoards[variant_];
  ssNmkWriteBlock(main_, sizeof(main_), board.loop);
  if (board.irq.count) ssNmkWriteBlock(main_, sizeof(main_), board.irq);
}

void BombjackTwinDriver::MapBoard() {
  const Board& board = kBoards[variant_];
  cpumem_map_rom(0x000000, kProgramEnd, main_);
  if (variant_ == kQuizpani) {
    cpumem_map_rom(kUpperProgram, kUpperProgramEnd, main_ + kUpperProgram);
  }
  cpumem_map_code_ram(board.work, board.work_end, work_);
  cpumem_install_read(board.handlers, board.handlers_end, &BombjackTwinDriver::HandlerRead);
  cpumem_install_write(board.handlers, board.handlers_end, &BombjackTwinDriver::HandlerWrite);
}

uint32_t BombjackTwinDriver::WorkBase() const { return kBoards[variant_].work; }

uint8_t BombjackTwinDriver::GetWork(uint32_t address) const {
  const uint32_t offset = address - WorkBase();
  return offset < kWorkSize ? work_[offset] : 0;
}

// Block offset o of the bank value; sections 1-3 take a whole 64 KB of it,
// section 0 all but the phrase table, and every section its quarter of the
// phrase table (phrases 32s to 32s + 31) from the same block.
void BombjackTwinDriver::SelectBank(int chip, int section, int data) {
  if (!oki_[chip]) return;
  const size_t o = (static_cast<size_t>(data & 0xFF) * kBlockSize) % bank_modulus_;
  uint8_t* view = view_[chip];
  const uint8_t* pcm = pcm_[chip];
  const size_t s = static_cast<size_t>(section);
  if (s == 0)
    std::memcpy(view + 0x400, pcm + o + 0x400, kBlockSize - 0x400);
  else
    std::memcpy(view + s * kBlockSize, pcm + o, kBlockSize);
  std::memcpy(view + s * 0x100, pcm + o + s * 0x100, 0x100);
}

// The game's handler (or our routine) releases the line; the pacing timer
// only bounds each slice.
void BombjackTwinDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.SetLine(line_, CPU_LINE_ASSERT);
}

uint16_t BombjackTwinDriver::CodeWord(int variant, int code) {
  const Board& board = kBoards[variant & 3];
  const uint32_t c = static_cast<uint32_t>(code);
  if (board.direct == 0) return static_cast<uint16_t>(c);
  if (c < board.direct) return static_cast<uint16_t>(c);
  if (c <= board.last) return static_cast<uint16_t>(0x8000 + c - board.direct);
  return 0;
}

uint32_t BombjackTwinDriver::CodeAddress(int variant) { return kBoards[variant & 3].code_at; }

bool BombjackTwinDriver::Play(int code) {
  const uint16_t word = CodeWord(variant_, code);
  const uint32_t offset = CodeAddress(variant_) - WorkBase();
  work_[offset] = static_cast<uint8_t>(word >> 8);
  work_[offset + 1] = static_cast<uint8_t>(word);
  return true;
}

bool BombjackTwinDriver::Stop() { return Play(stop_code_); }

uint32_t BombjackTwinDriver::HandlerRead(uint32_t address) {
  if (!instance_) return kOpenBus;
  BombjackTwinDriver& d = *instance_;
  const Board& board = kBoards[d.variant_];
  const uint32_t a = address & 0xFFFFFF;
  if (a == board.oki0) return d.oki_[0]->ReadStatus();
  if (board.oki1 && a == board.oki1 && d.oki_[1]) return d.oki_[1]->ReadStatus();
  return kOpenBus;
}

void BombjackTwinDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  BombjackTwinDriver& d = *instance_;
  const Board& board = kBoards[d.variant_];
  const uint32_t a = address & 0xFFFFFF;
  const uint8_t data = static_cast<uint8_t>(value);
  if (a == board.oki0) {
    d.oki_[0]->Write(0, data);
  } else if (board.oki1 && a == board.oki1) {
    if (d.oki_[1]) d.oki_[1]->Write(0, data);
  } else if (a >= board.bank0 && a < board.bank0 + 8 && !(a & 1)) {
    d.SelectBank(0, static_cast<int>((a - board.bank0) / 2), data);
  } else if (board.bank1 && a >= board.bank1 && a < board.bank1 + 8 && !(a & 1)) {
    d.SelectBank(1, static_cast<int>((a - board.bank1) / 2), data);
  } else if (a == board.idle) {
    d.cpu_.EndSlice();
  } else if (a == board.release) {
    d.cpu_.SetLine(d.line_, CPU_LINE_CLEAR);
  }
}
