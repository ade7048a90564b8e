// The Video System YM2608 and uPD7759 boards opened as the player opens a
// title: Hatris's polled command and its S98 log, Super Formula's bank
// switch through the SSG's port B, and Rabio Lepus's shared interrupt line
// and sample banks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpumem.h"
#include "drivers/videosystem/hatris_driver.h"
#include "drivers/videosystem/rabiolep_driver.h"
#include "drivers/videosystem/tail2nos_driver.h"
#include "drivers/videosystem/videosystem_family.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2608.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

// Opens small Z80 programs and marked ROM images as titles of the Video System family, then drives
// each board from the outside and reads its state back through the driver. Open returns the
// running driver; after it, the static port functions and the cpumem calls act on that same board,
// so nothing may call them before a title is open. Play and Stop only leave a command for the
// sound program; Update, Render or FinishStart give the Z80 its time. Tests that loop over titles
// destroy the sound task after each pass.
struct VideoSystemOpnaTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_videosystem); }
  template <typename D>
  D* Open(const std::string& type, const std::vector<uint8_t>& code, const std::vector<uint8_t>& pcm = {}) {
    std::vector<boardtest::Member> members = {{"snd.bin", code}};
    std::vector<boardtest::Rom> roms = {{"code", "snd.bin", 0}};
    // Without samples both the archive member and the ROM item are left out, so the title never
    // names a file its archive lacks.
    if (!pcm.empty()) {
      members.push_back({"pcm.bin", pcm});
      roms.push_back({"pcm", "pcm.bin", 0});
    }
    return OpenTitle<D>("videosystem", type, "vsopna", members, roms);
  }
};

// Hatris: polls port 05h, copies port 04h to RAM 7800h, acknowledges by
// writing port 05h.
std::vector<uint8_t> HatrisProgram() {
  Image p(0x20000);
  // DI / LD SP,8000h: with interrupts off, the loop at 0004h is the only path to a command.
  p.emit({0xF3, 0x31, 0x00, 0x80});
  p.emit({0xDB, 0x05, 0xB7, 0x28, 0xFB});        // loop: IN A,(05h) / OR A / JR Z,loop
  p.emit({0xDB, 0x04, 0x32, 0x00, 0x78});        // IN A,(04h) / LD (7800h),A
  // The jump ends at 0012h, and F2h is -14, which leads back to 0004h. The acknowledge comes after
  // the copy, so the flag stays up until the code is in RAM.
  p.emit({0xD3, 0x05, 0x18, 0xF2});              // OUT (05h),A / JR loop
  return p.bytes;
}

TEST_F(VideoSystemOpnaTest, HatrisSeesACommandOnlyByPollingAndKeepsTheFlag) {
  auto* d = Open<HatrisDriver>("hatris", HatrisProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsDeferredStart(entry));
  ASSERT_TRUE(d->FinishStart());
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u) << "the program first runs in Update";
  // Two commands with no Update between them: the latch holds one code, so 22h is what the program
  // will find, with the flag at 05h still 1. The cycle count and the NMI line show that Play
  // neither runs the Z80 nor interrupts it.
  ASSERT_TRUE(d->Play(0x121));
  ASSERT_TRUE(d->Play(0x22));  // before the acknowledge: the code is replaced
  EXPECT_EQ(d->GetPorts()[0x04], 0x22);
  EXPECT_EQ(d->GetPorts()[0x05], 1);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);
  EXPECT_EQ(d->GetCpu().GetLine(CPU_INPUT_LINE_NMI), CPU_LINE_CLEAR);
  // One pass of the loop takes about 70 cycles, so a millisecond is ample. RAM index 0 is the
  // program's 7800h.
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetRam()[0], 0x22);
  EXPECT_EQ(d->GetPorts()[0x05], 0) << "the acknowledge stores 0";
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetPorts()[0x04], 1);
  // Chip ports: 02h/03h and 0Ah/0Bh reach part 2; 0Ah reads both statuses.
  HatrisDriver::PortWrite(0x0A, 0x10);
  // The address went to 0Ah and the data goes to 0Bh; part 2's registers read back with 100h
  // added, so 10h is found at 110h.
  HatrisDriver::PortWrite(0x0B, 0x5A);
  EXPECT_EQ(d->GetChip()->GetRegister(0x110), 0x5A);
  EXPECT_EQ(HatrisDriver::PortRead(0x0A), uint8_t(d->GetChip()->Read(0) | d->GetChip()->Read(2)));
  EXPECT_EQ(HatrisDriver::PortRead(0x02), 0x00) << "reads back the port byte";
}

TEST_F(VideoSystemOpnaTest, HatrisIgnoresTheUsersYm2608SettingsWhereSuperFormulaTakesThem) {
  struct Case {
    const char* type;
    bool settings_apply;
  } cases[] = {{"hatris", false}, {"tail2nos", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The settings are written before SetUpBoard is called again, so the title opened below starts
    // with them in place.
    user.Config("ym2608_type", "0").Config("ym2608_volume_fm", "12");
    SetUpBoard(&ssRegisterFamily_videosystem);
    auto* d = Open<VsOpnaBoard>(c.type, Image(0x20000).bytes);
    ASSERT_NE(d, nullptr);
    auto* classic = dynamic_cast<ssym2608_classic*>(d->GetChip());
    ASSERT_NE(classic, nullptr) << "the classic engine whatever ym2608_type says";
    // A second engine with the same clock and rate turns the volume into a gain, so the expected
    // value needs no constant here. Volume 12 must match for tail2nos, and volume 0 for hatris.
    ssym2608_classic reference(1, 2, 0, true, false, ssTaskChipSettings());
    reference.Init(VsOpnaBoard::kFmClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    reference.SetPartVolume(0, c.settings_apply ? 12 : 0);
    EXPECT_EQ(classic->GetPartGain(0), reference.GetPartGain(0));
    // This ends the driver's life: d and classic must not be used after it.
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(VideoSystemOpnaTest, HatrisLogOpensInOpenAndClosesAtStop) {
  user.temp.mkdir("s98");
  // The folder, the settings and the hooks all have to be ready before Open, because the log is
  // already open when Open returns.
  user.Config("s98enable", "1").Config("wave_dir", user.file("s98"));
  SetUpBoard(&ssRegisterFamily_videosystem);
  ssInstallS98Hooks();
  auto* d = Open<HatrisDriver>("hatris", HatrisProgram());
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetLog(), nullptr);
  EXPECT_TRUE(d->GetLog()->IsOpen());
  const std::string file = d->GetLog()->FileName();
  EXPECT_EQ(std::filesystem::path(file).filename().string(), "vsopna_0000.s98");
  // The first Play moves the log from open to started; the register writes after it fall between
  // that start and the Stop that closes the file.
  ASSERT_TRUE(d->Play(0x10));
  EXPECT_TRUE(d->GetLog()->IsStarted());
  HatrisDriver::PortWrite(0x08, 0x07);
  HatrisDriver::PortWrite(0x09, 0x38);
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetLog()->IsOpen());
  EXPECT_TRUE(std::filesystem::exists(file));
  // The size is taken once Stop has closed the file, so a later command or chip write that reached
  // it would show as growth.
  const auto size = std::filesystem::file_size(file);
  ASSERT_TRUE(d->Play(0x11));
  HatrisDriver::PortWrite(0x09, 0x39);
  EXPECT_FALSE(d->GetLog()->IsOpen()) << "the log stays closed";
  EXPECT_EQ(std::filesystem::file_size(file), size);
}

TEST_F(VideoSystemOpnaTest, SuperFormulaBanksOnlyThroughSsgPortB) {
  Image code(0x20000);
  // Offset 10h of two 32 KB banks, 10000h and 18000h; both appear at 8010h, so the byte read there
  // tells which bank is in.
  code.bytes[0x10010] = 0xA0;
  code.bytes[0x18010] = 0xA1;
  auto* d = Open<Tail2nosDriver>("tail2nos", code.bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x8010), 0xA0);
  for (uint8_t port : {0x00, 0x04, 0x06, 0x0C, 0x10}) Tail2nosDriver::PortWrite(port, 0x01);
  EXPECT_EQ(d->GetWindow(), 0x10000u) << "no Z80 port moves the bank";
  Tail2nosDriver::PortWrite(0x08, 0x07);  // SSG port B as output
  // BFh sets bit 7, which makes port B an output, and leaves bit 6 clear, so port A stays an
  // input.
  Tail2nosDriver::PortWrite(0x09, 0xBF);
  Tail2nosDriver::PortWrite(0x08, 0x0F);  // register 15: port B
  Tail2nosDriver::PortWrite(0x09, 0x03);
  EXPECT_EQ(d->GetWindow(), 0x18000u);
  EXPECT_EQ(cpumem_read8(0x8010), 0xA1);
  // Opcode fetches are checked apart from data reads: a bank switch has to move both.
  EXPECT_EQ(cpumem_fetch_opcode8(0x8010), 0xA1);
  // Register 15 is still selected, so the data write alone is enough. 03h gave 18000h and 02h
  // gives 10000h: bit 0 makes the difference.
  Tail2nosDriver::PortWrite(0x09, 0x02);
  EXPECT_EQ(cpumem_read8(0x8010), 0xA0);

  ASSERT_TRUE(d->Play(0x144));
  EXPECT_EQ(d->GetPorts()[0x07], 0x44);
  ASSERT_TRUE(d->FinishStart());
  EXPECT_GE(d->GetCpu().ElapsedCycles(), uint64_t(Tail2nosDriver::kFinishCycles));
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetPorts()[0x07], 1);
}

TEST_F(VideoSystemOpnaTest, RabioLepusLineStaysUpWhileEitherSourceAsks) {
  // The program is DI / JR $, so the Z80 never answers the interrupt and the test itself can read
  // the latch at a chosen moment.
  auto* d = Open<RabioLepDriver>("rabiolep", Image(0x100).emit({0xF3, 0x18, 0xFE}).bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVector(), 0xFF);
  ASSERT_TRUE(d->Play(0x105));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(d->GetVector(), 0);
  // Reading F200h takes the command: the pending flag falls, and with no request from the YM2151
  // the line falls too.
  EXPECT_EQ(cpumem_read8(0xF200), 0x05);
  EXPECT_FALSE(d->IsPending());
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);

  d->OnTimer(1);  // the YM2151's timer A with its interrupt enabled
  ASSERT_TRUE(d->Play(0x06));
  EXPECT_EQ(cpumem_read8(0xF200), 0x06);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT) << "the YM2151 still asks";
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d->OnTimer(2);
  // Now the chip's side is withdrawn first, while command 07h is still unread, so the line must
  // hold.
  ASSERT_TRUE(d->Play(0x07));
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT) << "the command still waits";

  EXPECT_EQ(cpumem_read8(0xF100), 0xFF);
  cpumem_write8(0xF000, 0x20);
  cpumem_write8(0xF001, 0xC7);
  EXPECT_EQ(d->GetOpm()->GetRegister(0x20), 0xC7);
  // Stop leaves code 2 in this board's latch, where the other two boards get 1.
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetHigh()[RabioLepDriver::kLatch], 2);
}

TEST_F(VideoSystemOpnaTest, RabioLepusBankChangesOnlyWhenItsBitDoes) {
  std::vector<uint8_t> samples(RabioLepDriver::kSampleSize, 0x00);
  // Bank 1's table: one sample whose data would lie at 3FFFEh, past the ROM.
  samples[0x20000 + 5] = 0xFF;
  // The table entry is a big-endian word address: FFFFh x 2 = 1FFFEh, and bank 1's 20000h makes it
  // 3FFFEh.
  samples[0x20000 + 6] = 0xFF;
  auto* d = Open<RabioLepDriver>("rabiolep", Image(0x100).emit({0xF3, 0x18, 0xFE}).bytes, samples);
  ASSERT_NE(d, nullptr);
  // Bit 0 is the bank. 81h selects bank 1 (count 1), the second 81h and then 01h leave that bit
  // alone, 80h goes back to bank 0 (count 2), and 81h selects bank 1 again (count 3).
  struct Step {
    uint8_t control;
    int bank;
    int selects;
  } steps[] = {{0x81, 1, 1}, {0x81, 1, 1}, {0x01, 1, 1}, {0x80, 0, 2}, {0x81, 1, 3}};
  for (const Step& s : steps) {
    cpumem_write8(0xF400, s.control);
    EXPECT_EQ(d->GetBankBit(), s.bank) << int(s.control);
    EXPECT_EQ(d->GetBankSelects(), s.selects) << int(s.control);
    EXPECT_EQ(d->GetPcm()->GetBank(), size_t(s.bank) * RabioLepDriver::kSampleBank);
  }
  // The last step above left bank 1 selected, and this start depends on it.
  cpumem_write8(0xF600, 0x00);  // sample 0 of bank 1
  const std::vector<double> out = Render(0.3);
  EXPECT_LT(boardtest::TailPeak(out), 1.0) << "reads past the ROM are silence";
}

}  // namespace
