/*
 * Plays the sound of 21 Z80 boards by running each game's own program, with a small stub that
 * makes the sound request in place of the game. Open loads the ROMs, patches them from the board's
 * row in kBoards and boots until the stub reports back through port 0xFF. Play arms the request
 * routine, puts the code into the stub and resets the CPU; the stub then calls the routine once
 * and its port write disarms it again. Meanwhile a 60 Hz interrupt drives the game's own handler,
 * and port writes are decoded per board into bank switches and chip registers.
 */
#include "drivers/dynax/dynax_opll_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

// ---- Board table -------------------------------------------------------------

// A port whose write selects a bank: the bank is (value >> shift) & mask.
struct DynaxBankPort {
  // Kept as an int so that -1 can never equal the 8-bit port number it is compared with.
  int port;  // -1: the board has none
  uint8_t shift;
  uint8_t mask;
};

// A RAM byte the driver sets (address 0: none).
struct DynaxRamByte {
  uint16_t address;
  uint8_t value;
};

struct DynaxOpllBoard {
  const char* subtype;  // the factory's word
  const char* board_title;
  // For these ports the table keeps an even register port followed by the odd data port; WritePort
  // passes the port number itself to the chip.
  uint8_t opll_address, opll_data;
  // Without a PSG the two ports below are 0 and mean nothing, so code must check for the chip
  // before comparing them: port 0 is a real port on some boards.
  int psg;  // ssAY8910 type, -1 none
  uint8_t psg_address, psg_data;
  // When false, msm_port is ignored and no "pcm" region is loaded.
  bool msm;
  uint8_t msm_port;
  // Byte given to the Z80 at interrupt acknowledge. In IM 2 it is the low half of the address from
  // which the handler's address is read; in IM 1 it plays no part.
  uint8_t vector;
  // Address of the game's sound-request routine, which takes the code in A. Its first byte is
  // switched between kRet and kCall to turn the routine off and on.
  uint16_t request;
  DynaxBankPort rom_bank;
  DynaxBankPort sample_bank;
  // The sample-bank write is the port's whole meaning: no latch, no chip.
  bool sample_bank_only;
  // Each address gets a RET over its first byte, so a call to it comes straight back. The count
  // has to travel with the pointer, as the lists differ in length.
  const uint16_t* rets;  // the game's routines made to return at once
  size_t ret_count;
  // Stored once, after the boot run in Open; set any earlier, the game's start-up code could
  // overwrite them. Unused entries keep address 0 and are skipped.
  DynaxRamByte post_boot[2];
  uint16_t play_byte;  // RAM byte that every Play sets to the code (0: none)
};

namespace {

constexpr const char* kTag = "dynax";
constexpr int kNone = -1;
constexpr int kYM2149 = ssAY8910::kYM2149;
constexpr int kYMZ284 = ssAY8910::kYMZ284;

// The number in each list's name is the row of kBoards that uses it.
constexpr uint16_t kRets0[] = {0x0209, 0x0221, 0x023B, 0x102A, 0x2A3B};
constexpr uint16_t kRets1[] = {0x0209, 0x0221, 0x023B, 0x1045, 0x2A2B};
constexpr uint16_t kRets2[] = {0x01E0, 0x01F1, 0x020B, 0x0FC4, 0x2A06, 0x2AB0, 0x2AE1};
constexpr uint16_t kRets3[] = {0x0265, 0x0276, 0x0290, 0x10CC, 0x2BE6, 0x2C90, 0x2CC1};
constexpr uint16_t kRets4[] = {0x0200, 0x0211, 0x022B, 0x1039, 0x2B4E, 0x2BF8, 0x2C29};
constexpr uint16_t kRets12[] = {0x022B, 0x023C, 0x024D, 0x0267, 0x0FA6, 0x0FCF, 0x1005, 0x1057, 0x1083, 0x10F3};
constexpr uint16_t kRets13[] = {0x01C1, 0x01D2, 0x01E3, 0x0219, 0x024D, 0x1175, 0x1FB2, 0x1FD5, 0x2005};
constexpr uint16_t kRets14[] = {0x0331, 0x0342, 0x0353, 0x0389, 0x0FB7, 0x2954, 0x3B9B, 0x3BBE, 0x3BEE, 0x3C1A};
#define DYNAX_RETS(list) list, std::size(list)
#define DYNAX_NO_RETS nullptr, 0

constexpr DynaxBankPort kNoBank = {kNone, 0, 0};

// Row n is variant n.
constexpr DynaxOpllBoard kBoards[DynaxOpllDriver::kVariants] = {
    {"hanakanz", "HANA KANZASHI", 0xA0, 0xA1, kNone, 0, 0, true, 0xC0, 0xE0, 0x0BC8, {0x30, 0, 0x0F},
     {0x2C, 6, 1}, true, DYNAX_RETS(kRets0), {{0x643B, 1}}, 0},
    {"hkagerou", "HANA KAGEROU", 0xA0, 0xA1, kNone, 0, 0, true, 0xC0, 0xE0, 0x0BE2, {0x30, 0, 0x0F},
     {0x2C, 6, 1}, true, DYNAX_RETS(kRets1), {{0x643A, 1}}, 0},
    {"hginga", "HANA GINGA", 0x22, 0x23, kYM2149, 0x28, 0x26, false, 0xC0, 0xF8, 0x0C20, {0x1E, 0, 7}, kNoBank,
     false, DYNAX_RETS(kRets2), {{0x63D4, 1}}, 0},
    {"hgokou", "HANA GOKOU", 0x82, 0x83, kYM2149, 0x88, 0x86, true, 0x80, 0xF8, 0x0CD2, {0x1E, 0, 7}, kNoBank,
     false, DYNAX_RETS(kRets3), {{0x63D4, 1}}, 0},
    {"hgokbang", "HANA GOKOU BANGAI", 0x22, 0x23, kYM2149, 0x28, 0x26, true, 0x20, 0xF8, 0x0C5D, {0x1E, 0, 7},
     kNoBank, false, DYNAX_RETS(kRets4), {{0x63D4, 1}}, 0},
    {"mjmyster", "SEKAI NO SHINPI", 0x42, 0x43, kYM2149, 0x48, 0x46, true, 0x40, 0xF8, 0x0D4F, {0x1E, 0, 7},
     kNoBank, false, DYNAX_NO_RETS, {}, 0},
    {"mjmyuniv", "UCHUU NO SHINPI", 0x42, 0x43, kYM2149, 0x48, 0x46, true, 0x40, 0xF8, 0x0D4F, {0x1E, 0, 7},
     kNoBank, false, DYNAX_NO_RETS, {}, 0},
    {"mjmyornt", "TOUYOU NO SHINPI", 0x42, 0x43, kYM2149, 0x48, 0x46, true, 0x40, 0xF8, 0x0CC1, {0x1E, 0, 7},
     kNoBank, false, DYNAX_NO_RETS, {}, 0},
    {"mjmyorn2", "EXOTIC DREAM", 0x42, 0x43, kYM2149, 0x48, 0x46, true, 0x40, 0xF8, 0x0CC1, {0x1E, 0, 7},
     kNoBank, false, DYNAX_NO_RETS, {}, 0},
    {"jongtei", "JYAN TEI", 0x80, 0x81, kNone, 0, 0, true, 0xA0, 0xE0, 0x0DB6, {0x30, 0, 0x0F}, {0x2C, 4, 7},
     false, DYNAX_NO_RETS, {}, 0},
    // Decoded on the full port (WritePortWide); the port numbers serve reads.
    {"mjflove", "FATASIC LOVE", 0xA0, 0xA1, kYMZ284, 0x00, 0x00, true, 0xC0, 0xFF, 0x0E74, kNoBank, kNoBank,
     false, DYNAX_NO_RETS, {{0x68E5, 1}, {0x68E4, 1}}, 0x6823},
    {"sryudens", "SEIRYU DENSETU", 0x02, 0x03, kYMZ284, 0x04, 0x05, true, 0x00, 0xF8, 0x0D60, {0x1E, 0, 0x0F},
     {0x70, 0, 1}, false, DYNAX_NO_RETS, {}, 0},
    {"hparadis", "HANA PARADISE", 0x60, 0x61, kNone, 0, 0, true, 0x40, 0xEE, 0x0CE4, {0x1E, 0, 7}, kNoBank, false,
     DYNAX_RETS(kRets12), {}, 0x6280},
    {"quizchq", "QUIZ CHQ", 0x60, 0x61, kNone, 0, 0, true, 0x40, 0xEE, 0x0EF2, {0x1E, 0, 0x1F}, {0xC0, 0, 1},
     false, DYNAX_RETS(kRets13), {{0x6148, 1}}, 0},
    {"rongrong", "RONG RONG", 0x60, 0x61, kNone, 0, 0, true, 0x40, 0xEE, 0x0DF9, {0x1E, 0, 0x1F}, {0xC0, 0, 1},
     false, DYNAX_RETS(kRets14), {{0x6067, 1}}, 0},
    {"mjchuuka", "CHUUKAJIJYO", 0xA0, 0xA1, kYM2149, 0xE0, 0xE1, true, 0x80, 0xF8, 0x0C9E, {0x1C, 0, 0x0F},
     {0x1E, 0, 1}, false, DYNAX_NO_RETS, {}, 0},
    {"mjdchuka", "DAI CHUUKA KEN", 0xA0, 0xA1, kYM2149, 0xE0, 0xE1, true, 0x80, 0xF8, 0x0C1F, {0x1C, 0, 0x0F},
     {0x1E, 0, 1}, false, DYNAX_NO_RETS, {}, 0},
    {"mjschuka", "SUPER DAI CHUUKA", 0x78, 0x79, kYM2149, 0x70, 0x71, true, 0x74, 0xF8, 0x0C4A, {0x1E, 0, 0x0F},
     {0x50, 0, 7}, false, DYNAX_NO_RETS, {}, 0},
    {"mjreach1", "REACH 1PATSU", 0xA0, 0xA1, kNone, 0, 0, true, 0xC0, 0xE0, 0x0D0B, {0x30, 0, 0x0F},
     {0x2C, 6, 1}, true, DYNAX_NO_RETS, {{0x60DB, 1}}, 0},
    {"janshinp", "JANSHIN PLUS", 0x92, 0x93, kYMZ284, 0x94, 0x95, true, 0x90, 0xF8, 0x0C5D, {0x1E, 0, 0x0F},
     {0x70, 0, 1}, false, DYNAX_NO_RETS, {{0x6C68, 1}}, 0},
    {"dtoyoken", "DAI TOUYOUKEN", 0x92, 0x93, kYMZ284, 0x94, 0x95, true, 0x90, 0xF8, 0x0D70, {0x1E, 0, 0x0F},
     {0x70, 0, 1}, false, DYNAX_NO_RETS, {{0x60D7, 1}}, 0},
};
#undef DYNAX_RETS
#undef DYNAX_NO_RETS

constexpr const char* kSubtypes[] = {
    kBoards[0].subtype,  kBoards[1].subtype,  kBoards[2].subtype,  kBoards[3].subtype,  kBoards[4].subtype,
    kBoards[5].subtype,  kBoards[6].subtype,  kBoards[7].subtype,  kBoards[8].subtype,  kBoards[9].subtype,
    kBoards[10].subtype, kBoards[11].subtype, kBoards[12].subtype, kBoards[13].subtype, kBoards[14].subtype,
    kBoards[15].subtype, kBoards[16].subtype, kBoards[17].subtype, kBoards[18].subtype, kBoards[19].subtype,
    kBoards[20].subtype,
};
// Checks only that the count fits: the words themselves are copied from kBoards row by row, so a
// new board needs a line in both tables and a higher kVariants.
static_assert(std::size(kSubtypes) == DynaxOpllDriver::kVariants);

// The driver-list rows. The four "mymy..." rows describe the boards a title
// names "mjmy..." (the factory's words).
#define DYNAX_ROW_PCM(subtype, title)                                                        \
  {                                                                                          \
    kTag, subtype, {title}, {{"code", "program code"}, {"pcm", "PCM data"}},                 \
        {{"opll_mix", 256, "YM2413 mixing level"}, {"pcm_mix", 128, "MSM6295 mixing level"}}, \
  }
#define DYNAX_ROW_PCM_PSG(subtype, title, psg)                                             \
  {                                                                                        \
    kTag, subtype, {title}, {{"code", "program code"}, {"pcm", "PCM data"}},               \
        {{"opll_mix", 256, "YM2413 mixing level"},                                         \
         {"pcm_mix", 128, "MSM6295 mixing level"},                                         \
         {"psg_mix", 80, psg}},                                                            \
  }
// hginga is written out in full because its board has no MSM6295, and so neither a "pcm" region
// nor a "pcm_mix" option. The rows follow the order of kBoards.
const ssDriverTypeRecord kRecords[] = {
    DYNAX_ROW_PCM("hanakanz", "HANA KANZASHI"),
    DYNAX_ROW_PCM("hkagerou", "HANA KAGEROU"),
    {kTag, "hginga", {"HANA GINGA"}, {{"code", "program code"}},
     {{"opll_mix", 256, "YM2413 mixing level"}, {"psg_mix", 80, "YM2149 mixing level"}}},
    DYNAX_ROW_PCM_PSG("hgokou", "HANA GOKOU", "YM2149 mixing level"),
    DYNAX_ROW_PCM_PSG("hgokbang", "HANA GOKOU BANGAIHEN", "YM2149 mixing level"),
    DYNAX_ROW_PCM_PSG("mymyster", "SEKAI NO SHINPI", "YM2149 mixing level"),
    DYNAX_ROW_PCM_PSG("mymyuniv", "UCHUU NO SHINPI", "YM2149 mixing level"),
    DYNAX_ROW_PCM_PSG("mymyornt", "TOUYOU NO SHINPI", "YM2149 mixing level"),
    DYNAX_ROW_PCM_PSG("mymyorn2", "EXOTIC DREAM", "YM2149 mixing level"),
    DYNAX_ROW_PCM("jongtei", "JYANTEI"),
    DYNAX_ROW_PCM_PSG("mjflove", "FANTASIC LOVE", "YMZ284 mixing level"),
    DYNAX_ROW_PCM_PSG("sryudens", "SEIRYU DENSETUd", "YMZ284 mixing level"),
    DYNAX_ROW_PCM("hparadis", "SUPER HANA PARADISE"),
    DYNAX_ROW_PCM("quizchq", "QUIZ CHANELL QUESTION!"),
    DYNAX_ROW_PCM("rongrong", "RONG RONG"),
    DYNAX_ROW_PCM_PSG("mjchuuka", "CHUUKAJIJYO", "YM2149 mixing level"),
    DYNAX_ROW_PCM_PSG("mjdchuka", "DAI CHUUKA KEN", "YM2149 mixing level"),
    DYNAX_ROW_PCM_PSG("mjschuka", "SUPER DAI CHUUKA KEN", "YM2149 mixing level"),
    DYNAX_ROW_PCM("mjreach1", "REACH 1PATSU"),
    DYNAX_ROW_PCM_PSG("janshinp", "JANSHIN PLUS", "YM2149 mixing level"),
    DYNAX_ROW_PCM_PSG("dtoyoken", "DAI TOYOU KEN", "YM2149 mixing level"),
    {},
};
#undef DYNAX_ROW_PCM
#undef DYNAX_ROW_PCM_PSG

constexpr int kFrameTimer = 1;
constexpr uint32_t kOpllClock = 3579545;
constexpr uint32_t kPsgClock = 1789772;
constexpr uint32_t kMsmRate = 7747;
constexpr uint8_t kRequestEndPort = 0xFF;
constexpr uint8_t kStatusPort = 0x2C;
constexpr uint8_t kStatusValue = 0x80;
constexpr size_t kStubSize = 32;

// The full-port decoding of the board that puts BC on the bus.
constexpr uint16_t kWideRequestEnd = 0x00FF;
// Full 16-bit port numbers: each base takes the register number and base + 1 the data. The two
// bank ports below are matched on the low byte alone.
constexpr uint16_t kWideOpll = 0x200;
constexpr uint16_t kWidePsg = 0x300;
constexpr uint16_t kWideMsm = 0x380;
constexpr uint8_t kWideRomBank = 0xF8;
constexpr uint8_t kWideSampleBank = 0xFA;

// With shift 4 and mask 7, writing 0x35 gives 0x35 >> 4 = 3, and 3 & 7 selects bank 3.
int Decode(const DynaxBankPort& port, uint8_t value) { return (value >> port.shift) & port.mask; }

}  // namespace

// ---- Driver --------------------------------------------------------------------

SS_BOARD_FACTORY_INDEXED(DynaxOpllDriver, kTag, kSubtypes, kRecords, 0);

// The PSG is missing here because its type comes from the board row; Open creates it where there
// is one. The MSM6295 object exists for every variant but is started only on boards that have it.
DynaxOpllDriver::DynaxOpllDriver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      program_(new uint8_t[kProgramSize]()),
      ram_(new uint8_t[kRamSize]()),
      samples_(new uint8_t[kSampleAreaSize]()),
      window_(new uint8_t[kSampleWindowSize]()) {
  opll_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, ssTaskChipSettings()));
  msm_ = Own(new ssMSM6295());
  frame_timer_ = OwnTimer(kFrameTimer, 1.0 / 60.0);
}

const DynaxOpllBoard& DynaxOpllDriver::Board() const { return kBoards[variant_]; }
bool DynaxOpllDriver::HasMsm() const { return Board().msm; }

// EI / IM 2 / LD SP,stack / LD A,code / CALL request / six NOPs /
// OUT (0FFh),A / JP stub.
void DynaxOpllDriver::WriteStub() {
  // Fixed offsets matter to other methods: byte 7 is the code loaded into A, which Play rewrites,
  // and bytes 11 to 16 are NOPs that leave PatchProgram room for a longer port write. Bytes past
  // the final JP are zero but are still copied, so the stub overwrites 32 bytes of the game.
  static constexpr uint8_t kTemplate[kStubSize] = {0xFB, 0xED, 0x5E, 0x31, 0x00, 0x00, 0x3E, 0x00,
                                                   0xCD, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0x00, 0xD3, 0xFF, 0xC3, 0x00, 0x00};
  uint8_t* s = program_.get() + stub_;
  std::memcpy(s, kTemplate, kStubSize);
  s[4] = static_cast<uint8_t>(kStack);
  s[5] = static_cast<uint8_t>(kStack >> 8);
  // Until the first Play the stub carries the stop code.
  s[7] = kStopCode;
  s[9] = static_cast<uint8_t>(request_);
  s[10] = static_cast<uint8_t>(request_ >> 8);
  s[20] = static_cast<uint8_t>(stub_);
  s[21] = static_cast<uint8_t>(stub_ >> 8);
}

void DynaxOpllDriver::PatchProgram() {
  uint8_t* p = program_.get();
  // The request routine starts disarmed, so the boot run reaches the stub's CALL and returns from
  // it without making a request.
  p[request_] = kRet;
  const DynaxOpllBoard& b = Board();
  for (size_t i = 0; i < b.ret_count; ++i) p[b.rets[i]] = kRet;
  // This board decodes all 16 port bits, and OUT (0FFh),A would put A on the upper half: with A =
  // 0x05 the port is 0x05FF, which WritePortWide doesn't take as the end of a request. Loading BC
  // with 0x00FF and using OUT (C),A gives the exact port. These edits land on the finished stub,
  // so WriteStub has to run first.
  if (variant_ == kMjflove) {
    uint8_t* s = p + stub_;
    s[2] = 0x56;  // IM 1
    s[14] = 0x01;  // LD BC,00FFh
    s[15] = 0xFF;
    s[17] = 0xED;  // OUT (C),A: the whole port on the bus
    s[18] = 0x79;
    // Makes the jump at this address unconditional; the distance byte after it stays as loaded.
    p[0x01F0] = 0x18;  // JR
  }
}

bool DynaxOpllDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  const DynaxOpllBoard& b = Board();
  ssBoardDescribe(info, b.board_title, driver_cpu::kZ80, driver_cpu::kNone, "YM2413");
  const int opll_mix = ssBoardOptionOr(config, "opll_mix", 256);
  const int pcm_mix = b.msm && ssBoardOptionOr(config, "pcm_mix", 128);
  const int psg_mix = b.psg != kNone && ssBoardOptionOr(config, "psg_mix", 80);

  // Items stop at their region's end; a missing one is noted and the rest
  // still load.
  const ssBoardRegion regions[] = {
      {"code", program_.get(), kProgramSize, false},
      {"pcm", b.msm ? samples_.get() : nullptr, kSampleAreaSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrictGoOn))
    return false;
  // The MSM6295 is started on window_, not on the sample area, so the window needs bank 0 before
  // the game selects one.
  std::memcpy(window_.get(), samples_.get(), kSampleWindowSize);  // sample bank 0

  // kMjflove goes without these: its writes pass through WritePortWide, which compares against the
  // kWide constants instead.
  if (variant_ != kMjflove) {
    opll_address_ = b.opll_address;
    opll_data_ = b.opll_data;
    psg_address_ = b.psg_address;
    psg_data_ = b.psg_data;
    msm_port_ = b.msm_port;
  }
  vector_ = b.vector;
  // Both calls below read request_, and both write into the loaded program, so they come after the
  // load and after this line.
  request_ = b.request;
  WriteStub();
  PatchProgram();

  cpu_.Init(&z80_info, &DynaxOpllDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x5FFF, program_.get());
  // ram_ is laid out by CPU address, which is why the table's RAM addresses can index it directly.
  cpumem_map_ram(0x6000, 0x7FFF, ram_.get() + 0x6000);
  // Bank 1 is the 32 KB at program offset 0x8000, the part that would sit at this address if
  // nothing were banked.
  MapRomBank(1);
  cpumem_set_port_read(&DynaxOpllDriver::PortReadHandler);
  cpumem_set_port_write(&DynaxOpllDriver::PortWriteHandler);
  StartCpu();

  task.StartChip(opll_, opll_mix, kOpllClock, false);
  if (b.psg != kNone) {
    psg_ = Own(ssAY8910::Create(b.psg, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    task.StartChip(psg_, psg_mix, kPsgClock, 0, 0);
    if (info) info->AddChipName(b.psg == kYMZ284 ? "YMZ284" : "YM2149");
  }
  if (b.msm) {
    task.StartChip(msm_, pcm_mix, kMsmRate, window_.get(), kSampleWindowSize);
    if (info) info->AddChipName("MSM6295");
  }

  {
    auto guard = LockGuard();
    cpu_.Execute(kCpuClock);  // the stub's first OUT to port 0FFh ends it
    // Whatever bank the boot run selected is replaced by bank 1, and rom_bank_ is set with it so
    // that SelectRomBank compares against what is really mapped.
    if (variant_ == kMjflove) {
      rom_bank_ = 1;
      MapRomBank(1);
    }
    for (const DynaxRamByte& byte : b.post_boot)
      if (byte.address) ram_[byte.address] = byte.value;
  }
  return true;
}

void DynaxOpllDriver::OnTimer(int id) {
  // Stays raised until AcknowledgeIrq clears it, so a tick during a stretch with interrupts
  // disabled is delivered late rather than lost.
  if (id == kFrameTimer) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// Only prepares the request; the game makes it when the CPU next runs. After the reset the program
// starts again from address 0 with cleared RAM, comes to the stub and calls the request routine
// with the code in A. A second Play before that simply replaces the first. Codes are cut to eight
// bits.
bool DynaxOpllDriver::Play(int code) {
  const uint8_t c = static_cast<uint8_t>(code);
  // Arms the routine; EndRequest puts kRet back once the stub has called it.
  program_[request_] = kCall;
  program_[stub_ + 7u] = c;
  std::memset(ram_.get(), 0, kRamSize);
  cpu_.Reset();
  // Has to follow the clearing of RAM, which would wipe the code out again.
  if (Board().play_byte) ram_[Board().play_byte] = c;
  return true;
}

// Stopping is a request like any other, restart included.
bool DynaxOpllDriver::Stop() { return Play(kStopCode); }

// ---- Banks -----------------------------------------------------------------------

void DynaxOpllDriver::MapRomBank(int bank) {
  // Banks reach at most 0x1F x 32 KB: the last one ends at the end of program
  // memory.
  const uint8_t* base = program_.get() + static_cast<size_t>(bank) * 0x8000;
  // Bank 3, for example, starts at program offset 3 x 0x8000 = 0x18000. Only the upper half of the
  // address space moves; the stub and the request routine are reached through the fixed area.
  cpumem_map_rom(0x8000, 0xFFFF, base);
}

void DynaxOpllDriver::SelectRomBank(uint8_t value, int bank) {
  // Compares the raw port value, not the decoded bank: under mask 0x0F, 0x01 and then 0x11 map
  // bank 1 twice, which costs a remap but changes nothing. rom_bank_ therefore holds the written
  // value, and rom_bank_maps_ counts the remaps made here.
  if (value == rom_bank_) return;
  rom_bank_ = value;
  ++rom_bank_maps_;
  MapRomBank(bank);
}

// The bank is copied into window_ because that is the memory the chip was started on. The chip
// sees the new samples at once, even in a voice that is already playing.
void DynaxOpllDriver::SelectSampleBank(int bank) {
  // At most bank 7: the last window ends at the end of the sample area.
  std::memcpy(window_.get(), samples_.get() + static_cast<size_t>(bank) * kSampleWindowSize, kSampleWindowSize);
}

// ---- Ports -----------------------------------------------------------------------

void DynaxOpllDriver::EndRequest() {
  // The stub loops forever, so without the RET its next pass would make the same request again.
  // With it, later passes only call, return and write port 0xFF, which ends the slice each time
  // and leaves the work to the frame interrupt.
  program_[request_] = kRet;
  cpu_.EndSlice();
}

uint8_t DynaxOpllDriver::ReadPort(uint16_t port) const {
  // The msm check keeps boards without the chip from reading a status at their unused msm_port.
  if (Board().msm && port == msm_port_) return msm_->ReadStatus();
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == kStatusPort) return kStatusValue;
  // Other ports read back the last byte that WritePort stored for them; writes that never get
  // there, such as those of sample_bank_only boards to their bank port, leave no trace here.
  return latch_[p];
}

void DynaxOpllDriver::WritePortDecoded(uint16_t port, uint8_t value) {
  if (variant_ == kMjflove) {
    WritePortWide(port, value);
    return;
  }
  const DynaxOpllBoard& b = Board();
  const uint8_t p = static_cast<uint8_t>(port);
  // A bank write still goes on to WritePort, so the port's latch is updated too. A board without a
  // bank has port -1 here, which matches nothing.
  if (p == b.rom_bank.port) SelectRomBank(value, Decode(b.rom_bank, value));
  if (p == b.sample_bank.port) {
    SelectSampleBank(Decode(b.sample_bank, value));
    // On these boards the sample-bank port is 0x2C, with the bank in bit 6: writing 0x45 gives
    // (0x45 >> 6) & 1 = 1.
    if (b.sample_bank_only) return;
  }
  WritePort(p, value);
}

void DynaxOpllDriver::WritePort(uint8_t p, uint8_t value) {
  latch_[p] = value;
  if (p == opll_address_ || p == opll_data_) {
    // The port number goes through unchanged, for instance 0xA0 for the register number and 0xA1
    // for the data.
    opll_->Write(p, value);
  } else if (psg_ && p == psg_address_) {
    // PSG ports follow no such pattern: hginga uses 0x28 for the register number and 0x26 for the
    // data, both even, so the chip's own address 0 or 1 is given explicitly.
    psg_->Write(0, value);
  } else if (psg_ && p == psg_data_) {
    psg_->Write(1, value);
  } else if (Board().msm && p == msm_port_) {
    msm_->Write(0, value);
  } else if (p == kRequestEndPort) {
    EndRequest();
  }
}

// The switch needs the whole port to match, while the bank checks after it look only at the low
// byte, so 0x12F8 selects a ROM bank just as 0x00F8 does. Nothing on this path touches latch_.
void DynaxOpllDriver::WritePortWide(uint16_t port, uint8_t value) {
  switch (port) {
    case kWideRequestEnd: EndRequest(); return;
    case kWideOpll:
    case kWideOpll + 1: opll_->Write(port & 1, value); break;
    case kWidePsg:
    case kWidePsg + 1:
      if (psg_) psg_->Write(port & 1, value);
      break;
    case kWideMsm: msm_->Write(0, value); return;
    default: break;
  }
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == kWideRomBank) SelectRomBank(value, value & 0x0F);
  if (p == kWideSampleBank) SelectSampleBank(value & 7);
}

// The CPU core calls plain functions, so both port handlers look the driver up in instance_; with
// none, reads give 0 and writes are dropped.
uint8_t DynaxOpllDriver::PortReadHandler(uint16_t port) { return instance_ ? instance_->ReadPort(port) : 0; }

void DynaxOpllDriver::PortWriteHandler(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePortDecoded(port, value);
}

int DynaxOpllDriver::AcknowledgeIrq(int) {
  if (!instance_) return 0xFF;
  // Releasing the line at acknowledge gives one interrupt for each tick taken. Left raised, it
  // would interrupt again as soon as the handler enabled interrupts.
  instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
  return instance_->vector_;
}
