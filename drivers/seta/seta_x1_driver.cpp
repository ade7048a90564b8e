/*
 * Runs the 68000 program of many X1-010 boards from one driver, with a seta::Board row holding
 * what differs. Create finds the row; Open loads and rearranges the files, patches the program,
 * builds the interval timer or the TMP68301 if the board has one, maps the bus, resets the CPU and
 * runs the program's start. Update then runs the CPU, OnTimer turns timer events into interrupts,
 * and Play writes a code into the command memory and pulses an interrupt line. The bus handlers
 * are static and find the driver through instance_.
 */
#include "drivers/seta/seta_x1_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/seta/interval_timer_8253.h"
#include "drivers/seta/tmp68301.h"
#include "sound/chips/x1_010.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTags[] = {"allumer", "athena", "banpresto", "maboroshi", "namco",
                                 "seta",    "tecmo",  "visco",     "yangcheng"};

// The subtypes each tag answers; "kiwame" and "jjsquawk" have no record.
struct TagSubtypes {
  const char* tag;
  const char* const* subtypes;
  size_t count;
};
constexpr const char* kAllumer[] = {"madshark", "magspeed", "blandia", "blandiap", "rezon", "zingzip"};
constexpr const char* kAthena[] = {"atehate", "drgnunit", "stg", "daioh", "wits", "kiwame", "jjsquawk"};
constexpr const char* kBanpresto[] = {"kamenrid", "neobattl", "gundhara", "msgundam", "grdians", "gundamex"};
constexpr const char* kMaboroshi[] = {"mj4simai"};
constexpr const char* kNamco[] = {"myangel", "myangel2"};
constexpr const char* kSeta[] = {"metafox"};
constexpr const char* kTecmo[] = {"eightfrc"};
constexpr const char* kVisco[] = {"blockcar"};
constexpr const char* kYangcheng[] = {"wrofaero"};
// Each tag in kTags needs a row here: Create looks through this table alone, so a tag without one
// would be registered and still yield no driver.
constexpr TagSubtypes kTagSubtypes[] = {
    {"allumer", kAllumer, std::size(kAllumer)},       {"athena", kAthena, std::size(kAthena)},
    {"banpresto", kBanpresto, std::size(kBanpresto)}, {"maboroshi", kMaboroshi, std::size(kMaboroshi)},
    {"namco", kNamco, std::size(kNamco)},             {"seta", kSeta, std::size(kSeta)},
    {"tecmo", kTecmo, std::size(kTecmo)},             {"visco", kVisco, std::size(kVisco)},
    {"yangcheng", kYangcheng, std::size(kYangcheng)},
};

#define SETA_RECORD(family, subtype, title)                          \
  {                                                                  \
    family, subtype, {title}, {{"code", "main memory"}, {"pcm", "PCM data"}}, { \
      { "pcm_mix", 256, "X1-010 mixing level" }                      \
    }                                                                \
  }
const ssDriverTypeRecord kRecords[] = {
    SETA_RECORD("seta", "metafox", "META FOX"),
    SETA_RECORD("athena", "atehate", "ATHENA NO HATENA ?"),
    SETA_RECORD("athena", "drgnunit", "DRAGON UNIT"),
    SETA_RECORD("athena", "stg", "STRIKE GUNNER S.T.G"),
    SETA_RECORD("athena", "daioh", "DAIOH"),
    SETA_RECORD("athena", "wits", "WIT'S"),
    SETA_RECORD("banpresto", "kamenrid", "KAMEN RIDERS CLUB BATTLE RACE"),
    SETA_RECORD("banpresto", "neobattl", "SD GUNDAM NEO BATTLING"),
    SETA_RECORD("banpresto", "gundhara", "GUNDHARA"),
    SETA_RECORD("banpresto", "msgundam", "MOBILE SUIT GUNDAM"),
    SETA_RECORD("banpresto", "grdians", "GUARDIANS"),
    SETA_RECORD("banpresto", "gundamex", "MOBILE SUIT GUNDAM EX REVUE"),
    SETA_RECORD("allumer", "madshark", "MAD SHARK"),
    SETA_RECORD("allumer", "magspeed", "MAGICAL SPEED"),
    SETA_RECORD("allumer", "blandia", "BLANDIA"),
    SETA_RECORD("allumer", "blandiap", "BLANDIA(PROTOTYPE)"),
    SETA_RECORD("allumer", "rezon", "REZON"),
    SETA_RECORD("allumer", "zingzip", "ZING ZING ZIP"),
    SETA_RECORD("tecmo", "eightfrc", "EIGHT FORCES"),
    SETA_RECORD("namco", "myangel", "KOSODATE QUIZ MY ANGEL"),
    SETA_RECORD("namco", "myangel2", "KOSODATE QUIZ MY ANGEL2"),
    SETA_RECORD("maboroshi", "mj4simai", "WAKAKUSAMONOGATARI MAHJONG YONSHIMAI"),
    SETA_RECORD("yangcheng", "wrofaero", "WAR OF AERO"),
    SETA_RECORD("visco", "blockcar", "BLOCK CARNIVAL"),
    {},
};
#undef SETA_RECORD

constexpr int kPcmMix = 256;
// The 68000 keeps four bytes per vector, and the autovector of level n is number 24 + n: (24 + 5)
// * 4 = 116 = 0x74.
constexpr uint32_t kAutovector5 = 0x000074;

const seta::Board* FindBoard(const char* subtype) {
  for (size_t i = 0; i < seta::kBoardCount; ++i)
    if (std::strcmp(seta::kBoards[i].subtype, subtype) == 0) return &seta::kBoards[i];
  return nullptr;
}

bool Is(const seta::Board& b, const char* subtype) { return std::strcmp(b.subtype, subtype) == 0; }

// Stores the high byte first whatever the host's order, as the 68000 reads its memory: 0x1234
// becomes 0x12, 0x34.
void PutWord(uint8_t* p, uint16_t w) {
  p[0] = uint8_t(w >> 8);
  p[1] = uint8_t(w);
}

}  // namespace

void SetaX1Driver::Register(ssDriverRegistry& registry) {
  for (const char* tag : kTags) registry.Register(tag, &SetaX1Driver::Create, kRecords);
}

ssSoundDriver* SetaX1Driver::Create(ssIfDriverConfig* config) {
  const seta::Board* board = nullptr;
  for (const TagSubtypes& t : kTagSubtypes) {
    const int i = ssBoardMatchSubtype(config, t.tag, t.subtypes, t.count);
    // The subtype name links the two tables; one that seta::kBoards lacks leaves board null, and
    // Create then returns null.
    if (i >= 0) board = FindBoard(t.subtypes[i]);
  }
  if (!board) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new SetaX1Driver(*board); });
}

// The base class gets a clock of 0.0 because Update paces the CPU with the board's own cpu_clock.
// The three memory areas start zeroed, so bytes that no file covers read as 0.
SetaX1Driver::SetaX1Driver(const seta::Board& board)
    : ssBoardDriver(0.0),
      board_(&board),
      main_(new uint8_t[kMainSize]()),
      ram_(new uint8_t[kRamSize]()),
      pcm_(new uint8_t[kPcmAreaSize]()) {
  x1_ = Own(new ssX1_010());
  vbl_timer_ = Own(new ssTimer(kVblTimerId));
}

SetaX1Driver::~SetaX1Driver() {
  tmp_.reset();
  pit_.reset();
  instance_ = nullptr;
}

bool SetaX1Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const seta::Board& b = *board_;
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kM68000, driver_cpu::kNone);
    info->SetChipNames("X1-010", "", "");
  }
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  if (!LoadFiles(config)) return false;
  if (info) info->SetTitle(b.title);
  // Patches go in after the data is in its final place, and both steps come before the CPU first
  // runs.
  FixUp();
  ApplyPatches();
  // With pit_base set but has_pit false no timer is built, yet MapBoard can still map its
  // registers: reads then give 0xFF and writes are dropped.
  if (b.pit_base != 0 && b.has_pit) {
    pit_ = std::make_unique<IntervalTimer8253>();
    pit_->SetClock(0, kPitClock, kPitTimerId);
  }
  x1_->SetMonoOutput(b.mono);
  if (b.tmp68301) {
    tmp_ = std::make_unique<Tmp68301>(double(b.cpu_clock));
    tmp_->SetLineHandler(&SetaX1Driver::TmpLine, this);
    cpu_.InitWithAck(&m68000_info, &SetaX1Driver::AcknowledgeTmp);
    if (info) info->SetCpuText("TMP68301");
  } else {
    cpu_.InitWithAck(&m68000_info, &SetaX1Driver::AcknowledgeIrq);
  }
  // The map has to stand before the reset, since a 68000 takes its stack pointer and start address
  // from addresses 0 and 4.
  MapBoard();
  cpu_.Reset();
  opened_ = true;
  if (tmp_) tmp_->AfterReset();

  ssBoardArmTimer(*vbl_timer_, 1.0 / b.vbl_rate);
  task.StartChip(x1_, pcm_mix, uint32_t(b.x1_clock), pcm_.get(), b.pcm_size, 0);

  cpu_.Execute(kBootCycles);
  return true;
}

// Items come from the title list: an offset outside main memory or the PCM
// area stores nothing, and each "code" member gives at most the first 1 MB.
bool SetaX1Driver::LoadFiles(ssIfDriverConfig* config) {
  const seta::Board& b = *board_;
  const bool swapped = Is(b, "kamenrid") || Is(b, "msgundam");
  const uint32_t swapped_from = Is(b, "blandia") ? 0x100000 : Is(b, "gundamex") ? 0x500000 : 0;
  const bool split_pcm = Is(b, "blandiap");
  ssBoardRegion swap_at{"code", main_.get(), kMainSize, false, true};
  swap_at.item_limit = kStagingSize;
  swap_at.from_offset = swapped_from;
  ssBoardRegion code{"code", main_.get(), kMainSize, false, swapped};
  if (swapped) {
    code.item_limit = kStagingSize;
  } else {
    // Two members whose offsets differ by one interleave into 16-bit words: one fills the even
    // bytes, the other the odd ones. A member therefore spans twice its length, which is why the
    // limit is doubled.
    code.spread = ssBoardSpread::kAlternate;
    code.item_limit = 2 * kStagingSize;  // byte k of the member at 2k
  }
  const ssBoardRegion pcm{"pcm", split_pcm ? nullptr : pcm_.get(), kPcmAreaSize, false};
  ssBoardRegion regions[3];
  size_t count = 0;
  if (swapped_from) regions[count++] = swap_at;
  regions[count++] = code;
  regions[count++] = pcm;
  if (!ssBoardLoadRegions(*this, config, regions, count, ssBoardErrorStyle::kLenient)) return false;
  if (!split_pcm) return true;

  // The prototype's PCM members: the first 128 KB at the offset, the next
  // 128 KB at offset + 0x140000 (below 0x100000) or + 0x100000.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  // From here on a failure costs just the PCM data: the result stays true and Open goes on with
  // the program.
  if (!entry) return true;
  ssUnZip zip;
  if (!zip.Open(entry->archive)) return true;
  const std::unique_ptr<uint8_t[]> staging(new uint8_t[kStagingSize]);
  for (const ssRomEntry& item : entry->roms) {
    if (item.type != "pcm" || item.offset < 0) continue;
    // Clears what the last member left, so that a short one is followed by zeros.
    std::memset(staging.get(), 0, kStagingSize);
    const int32_t got = zip.ReadFile(item.file, staging.get(), kStagingSize, 0, item.crc32);
    ssBoardWarnMember(*this, item, got, kStagingSize);
    if (got <= 0) continue;
    // 64-bit sums of a 32-bit offset cannot wrap, so the two bounds checks below hold. An item at
    // 0x80000 fills 0x80000-0x9FFFF and 0x1C0000-0x1DFFFF; each half is stored or left out by
    // itself.
    const uint64_t o = uint32_t(item.offset);
    const uint64_t second = o + (o < 0x100000 ? 0x140000 : 0x100000);
    constexpr uint64_t kHalf = 0x20000;
    if (o + kHalf <= kPcmAreaSize) std::memcpy(pcm_.get() + o, staging.get(), kHalf);
    if (second + kHalf <= kPcmAreaSize) std::memcpy(pcm_.get() + second, staging.get() + kHalf, kHalf);
  }
  zip.Close();
  return true;
}

void SetaX1Driver::FixUp() {
  const seta::Board& b = *board_;
  uint8_t* pcm = pcm_.get();
  uint8_t* main = main_.get();
  if (Is(b, "gundhara")) std::swap_ranges(pcm, pcm + 0x80000, pcm + 0x80000);
  if (Is(b, "jjsquawk")) {
    std::memcpy(main + 0x100000, main, 0x80000);
    std::memset(main + 0x80000, 0, 0x80000);
  }
  // Frees 0xC0000-0xFFFFF as the window that SwitchBank fills: the 256 KB loaded there move to
  // 0x100000, where it looks for bank 3.
  if (Is(b, "eightfrc") || Is(b, "blandia")) {
    std::memmove(pcm + 0x100000, pcm + 0xC0000, 0x40000);
    std::memset(pcm + 0xC0000, 0, 0x40000);
  }
}

// Points the level 5 vector at the command memory, then writes the board's patch words. A word
// whose address lies in the command window goes to command_, a separate array, and one beyond main
// memory is left out; a board without a list gets the vector alone.
void SetaX1Driver::ApplyPatches() {
  PutWord(main_.get() + kAutovector5, uint16_t(kCommandBase >> 16));
  PutWord(main_.get() + kAutovector5 + 2, uint16_t(kCommandBase));
  const seta::PatchList* list = seta::FindPatches(board_->subtype);
  if (!list) return;
  for (size_t i = 0; i < list->count; ++i) {
    const seta::Patch& p = list->patches[i];
    for (size_t w = 0; w < p.count; ++w) {
      const uint32_t a = p.address + uint32_t(2 * w);
      if (a >= kCommandBase && a + 1 < kCommandBase + kCommandSize)
        PutWord(command_ + (a - kCommandBase), p.words[w]);
      else if (a + 1 < kMainSize)
        PutWord(main_.get() + a, p.words[w]);
    }
  }
}

void SetaX1Driver::MapBoard() {
  const seta::Board& b = *board_;
  cpumem_set_bus24_be();
  cpumem_map_rom(kCommandBase, kCommandBase + kCommandSize - 1, command_);
  const uint32_t x1_last = b.x1_base + 0x3FFF;
  cpumem_install_read8(b.x1_base, x1_last, &SetaX1Driver::ChipRead8);
  cpumem_install_read16(b.x1_base, x1_last, &SetaX1Driver::ChipRead16);
  cpumem_install_write8(b.x1_base, x1_last, &SetaX1Driver::ChipWrite8);
  cpumem_install_write16(b.x1_base, x1_last, &SetaX1Driver::ChipWrite16);
  const uint32_t main_last = Is(b, "daioh") ? 0x0FFFFF : 0x1FFFFF;
  cpumem_map_rom(0, main_last, main_.get());
  // The part loaded from 0x500000 lies outside the 2 MB mapped above.
  if (Is(b, "gundamex")) {
    cpumem_map_rom(0x500000, 0x57FFFF, main_.get() + 0x500000);
  }
  cpumem_map_code_ram(b.ram_first, b.ram_last, ram_.get());
  if (b.bank_first >= 0)
    cpumem_install_write16(uint32_t(b.bank_first), uint32_t(b.bank_last), &SetaX1Driver::ChipWrite16);
  if (b.tmp68301) {
    cpumem_install_read8(Tmp68301::kBase, Tmp68301::kMappedEnd, &SetaX1Driver::TmpRead8);
    cpumem_install_read16(Tmp68301::kBase, Tmp68301::kMappedEnd, &SetaX1Driver::TmpRead16);
    cpumem_install_write8(Tmp68301::kBase, Tmp68301::kMappedEnd, &SetaX1Driver::TmpWrite8);
    cpumem_install_write16(Tmp68301::kBase, Tmp68301::kMappedEnd, &SetaX1Driver::TmpWrite16);
  } else if (b.pit_base != 0) {
    cpumem_install_read8(b.pit_base, b.pit_base + 7, &SetaX1Driver::PitRead8);
    cpumem_install_read16(b.pit_base, b.pit_base + 7, &SetaX1Driver::PitRead16);
    cpumem_install_write8(b.pit_base, b.pit_base + 7, &SetaX1Driver::PitWrite);
    cpumem_install_write16(b.pit_base, b.pit_base + 7, &SetaX1Driver::PitWrite);
  }
  cpumem_finish_map();
}

void SetaX1Driver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, board_->cpu_clock);
}

void SetaX1Driver::OnTimer(int id) {
  // With a TMP68301 the tick goes to that controller, which drives the CPU line through TmpLine.
  // Without one it goes straight to the CPU at vbl_level, and a negative level means no vertical
  // blank interrupt.
  if (id == kVblTimerId) {
    if (tmp_)
      tmp_->RaiseExternal0();
    else if (board_->vbl_level >= 0)
      cpu_.SetLine(board_->vbl_level, CPU_LINE_HOLD);
    return;
  }
  if (id == kPitTimerId) {
    // Open gives a clock to counter 0 alone. The line stays asserted until AcknowledgeIrq clears
    // it.
    if (pit_ && pit_->Expired(0)) cpu_.SetLine(board_->pit_level, CPU_LINE_ASSERT);
    return;
  }
  const int n = Tmp68301::TimerOfId(id);
  if (tmp_ && n >= 0) tmp_->OnTimerExpired(n);
}

bool SetaX1Driver::Play(int code) {
  // The operand is a 16-bit word in big-endian order, so the code's low 8 bits go in its second
  // byte: 0x105 arrives as 0x0005. It must be in place before the pulse, or the program could pick
  // up the previous code.
  command_[kCodeOperand - kCommandBase] = 0;
  command_[kCodeOperand - kCommandBase + 1] = uint8_t(code);
  cpu_.PulseLine(kCommandLevel);
  return true;
}

bool SetaX1Driver::Stop() {
  return Play(board_->stop_code);
}

// A negative bank_first marks a board without bank ports.
bool SetaX1Driver::InBankRange(uint32_t address) const {
  return board_->bank_first >= 0 && address >= uint32_t(board_->bank_first) && address <= uint32_t(board_->bank_last);
}

// Banking copies PCM data into the area the chip plays from instead of moving a pointer, so x1_
// keeps the base it got in StartChip.
void SetaX1Driver::SwitchBank(uint32_t address, uint16_t value) {
  uint8_t* pcm = pcm_.get();
  const uint32_t size = board_->pcm_size;
  if (address == kBankPort) {
    const int32_t bank = (value >> 3) & 7;
    if (bank == current_bank_) return;
    current_bank_ = bank;
    if (size != 0x240000) return;
    // The bank numbers skip the window itself at 0xC0000: bank 2 comes from 0x80000, bank 3 from
    // 0x100000 and bank 7 from 0x200000, which ends at 0x240000.
    const uint32_t from = bank < 3 ? uint32_t(bank) << 18 : (uint32_t(bank) << 18) + 0x40000;
    std::memmove(pcm + 0xC0000, pcm + from, 0x40000);
    return;
  }
  // The banks are the 128 KB pieces above the first 1 MB, and a number past the last is ignored.
  if (value >= (size - 0x100000) / 0x20000) return;
  // Ports lie two bytes apart, one for each 128 KB window: a write of 2 to a port ending in 4
  // copies 0x140000 to 0x40000.
  std::memmove(pcm + (address & 15) * 0x10000, pcm + 0x100000 + uint32_t(value) * 0x20000, 0x20000);
}

// ---- Board bus ---------------------------------------------------------------

uint32_t SetaX1Driver::ChipRead8(uint32_t address) {
  if (!instance_) return 0;
  const SetaX1Driver& d = *instance_;
  // The bus is 24 bits wide, and registers sit one to a 16-bit word: base + 0x10 is register 8.
  return d.x1_->Read(((address & 0xFFFFFF) - d.board_->x1_base) >> 1);
}

uint32_t SetaX1Driver::ChipRead16(uint32_t address) {
  if (!instance_) return 0;
  const SetaX1Driver& d = *instance_;
  const uint32_t index = ((address & 0xFFFFFF) - d.board_->x1_base) >> 1;
  return uint32_t(d.x1_->ReadUpper(index)) << 8 | d.x1_->Read(index);
}

void SetaX1Driver::ChipWrite8(uint32_t address, uint32_t value) {
  if (!instance_) return;
  SetaX1Driver& d = *instance_;
  d.x1_->Write(((address & 0xFFFFFF) - d.board_->x1_base) >> 1, uint8_t(value));
}

void SetaX1Driver::ChipWrite16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  SetaX1Driver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  // Tested first because a bank port is no chip register, and its offset from x1_base would give a
  // meaningless index.
  if (d.InBankRange(a)) {
    d.SwitchBank(a, uint16_t(value));
    return;
  }
  const uint32_t index = (a - d.board_->x1_base) >> 1;
  d.x1_->WriteUpper(index, uint8_t(value >> 8));
  d.x1_->Write(index, uint8_t(value));
}

uint32_t SetaX1Driver::PitRead8(uint32_t address) {
  if (!instance_ || !instance_->pit_) return 0xFF;
  // Registers lie at every second address, so base + 6 is the control word.
  return instance_->pit_->Read(int(((address & 0xFFFFFF) - instance_->board_->pit_base) >> 1));
}

uint32_t SetaX1Driver::PitRead16(uint32_t address) { return PitRead8(address) & 0xFF; }

void SetaX1Driver::PitWrite(uint32_t address, uint32_t value) {
  if (!instance_ || !instance_->pit_) return;
  instance_->pit_->Write(int(((address & 0xFFFFFF) - instance_->board_->pit_base) >> 1), uint8_t(value));
}

uint32_t SetaX1Driver::TmpRead8(uint32_t address) {
  return instance_ && instance_->tmp_ ? instance_->tmp_->ReadByte(address & 0xFFFFFF) : 0;
}

uint32_t SetaX1Driver::TmpRead16(uint32_t address) {
  return instance_ && instance_->tmp_ ? instance_->tmp_->ReadWord(address & 0xFFFFFF) : 0;
}

void SetaX1Driver::TmpWrite8(uint32_t address, uint32_t value) {
  if (instance_ && instance_->tmp_) instance_->tmp_->WriteByte(address & 0xFFFFFF, uint8_t(value));
}

void SetaX1Driver::TmpWrite16(uint32_t address, uint32_t value) {
  if (instance_ && instance_->tmp_) instance_->tmp_->WriteWord(address & 0xFFFFFF, uint16_t(value));
}

void SetaX1Driver::TmpLine(void* context, int line, int state) {
  static_cast<SetaX1Driver*>(context)->cpu_.SetLine(line, state);
}

// Called as the CPU takes the interrupt; clearing the line here keeps one request from being
// served again and again.
int SetaX1Driver::AcknowledgeIrq(int line) {
  if (instance_) instance_->cpu_.SetLine(line, CPU_LINE_CLEAR);
  return M68K_INT_ACK_AUTOVECTOR;
}

int SetaX1Driver::AcknowledgeTmp(int line) {
  if (!instance_ || !instance_->tmp_) return M68K_INT_ACK_AUTOVECTOR;
  return instance_->tmp_->Acknowledge(line);
}
