// INT 21h called directly: the caller's frame at SS:SP, registers in and
// out, CF in the frame, and the halt on functions that are not provided.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machines/dos/dos_layer.h"
#include "platform/message_box.h"
#include "tests/machines/dos/flat_machine.h"

namespace {

using R = DosMachine;

// Exercises INT 21h by building a caller's interrupt frame by hand and invoking the DOS layer's
// hook once per function, so no processor runs. Results come back in the register file, the
// frame's FLAGS image, emulated memory and three captured outputs: the trace, the console text and
// the message boxes. Call sets only AX, SS:SP and CS:IP; the other registers carry over from the
// previous call, so the order of calls within a test matters. Files are put straight into the
// layer's file store before a test opens, finds or reads them.
constexpr uint16_t kCallerSs = 0x0514, kCallerSp = 0x0400, kData = 0x3000;

// GoogleTest builds a new fixture for each test, so files, memory blocks and vectors do not carry
// over. m is declared before dos because dos is constructed from it.
class DosServices : public ::testing::Test {
 protected:
  void SetUp() override {
    dos.SetTraceSink([this](const char* t) { trace += t; });
    dos.InitDos(0, 16, 0xA000);
    dos.Console().SetDebugSink([this](const char* t) { console += t; });
    plat::set_message_box_presenter([this](const std::string& text, const std::string& caption, plat::MessageKind) {
      boxes.push_back(caption + ": " + text);
    });
  }
  // The presenter is global and its lambda captures this fixture, so it must be removed before the
  // fixture is destroyed.
  void TearDown() override { plat::set_message_box_presenter(nullptr); }

  // INT 21h with AX and the registers set before; the frame's FLAGS are 0202h.
  void Call(uint16_t ax) {
    m.regs[R::AX] = ax;
    m.regs[R::SS] = kCallerSs;
    m.regs[R::SP] = kCallerSp;
    // An INT pushes FLAGS, CS and IP, so from SP upward lie IP (1234h), CS (5678h) and FLAGS. The
    // frame starts at linear 5540h, below the first MCB at 5640h, so the arena tests do not
    // overwrite it.
    const uint32_t frame = dos_linear(kCallerSs, kCallerSp);
    m.Write16(frame, 0x1234);
    m.Write16(frame + 2, 0x5678);
    m.Write16(frame + 4, 0x0202);
    m.regs[R::CS] = DosLayer::kStubSegment;
    // One byte past the INT 21h vector's target FFF0:0006, where IP stands once the hook byte has
    // been fetched.
    m.regs[R::IP] = 0x0007;
    EXPECT_TRUE(dos.OnBiosHook(DosLayer::kHookDos));
  }
  // Tests CF in the saved FLAGS, which is what the caller gets back at IRET. Call rewrites that
  // word with CF clear, so the answer concerns the latest call alone.
  bool Carry() const { return m.Read16(dos_linear(kCallerSs, kCallerSp + 4)) & 1; }
  // Copies the terminating NUL as well, since the path functions take zero-terminated names.
  void Text(uint16_t offset, const std::string& s) {
    m.WriteBlock(dos_linear(kData, offset), reinterpret_cast<const uint8_t*>(s.c_str()),
                 static_cast<uint32_t>(s.size()) + 1);
  }
  // Returns the record so that a test can set its preset number afterwards. Drive 1 is A:, as the
  // find-first record shows; the console texts go on drive 0.
  CPCHDosFile* AddFile(const char* name, const std::string& data, uint8_t drive = 1) {
    CPCHDosPath p;
    p.Assign(drive, name);
    CPCHDosFile* f = dos.Files().CreateFile(p);
    std::memcpy(f->BeginWrite(0, static_cast<uint32_t>(data.size())), data.data(), data.size());
    f->EndWrite();
    return f;
  }

  FlatDosMachine m;
  DosLayer dos{m};
  std::string trace, console;
  std::vector<std::string> boxes;
};

TEST_F(DosServices, VersionDateAndVectors) {
  Call(0x3000);
  EXPECT_EQ(m.regs[R::AX], 0x3003);
  EXPECT_EQ(m.regs[R::BX], 0);
  EXPECT_NE(trace.find("5678:1234 DOSCALL 30\n"), std::string::npos);
  Call(0x2A00);
  // The clock is fixed at 1 January 2000: DH is the month and DL the day.
  EXPECT_EQ(m.regs[R::CX], 2000);
  EXPECT_EQ(m.regs[R::DX], 0x0101);
  m.regs[R::DS] = 0x1234;
  m.regs[R::DX] = 0x0042;
  Call(0x2560);
  Call(0x3560);
  EXPECT_EQ(m.regs[R::ES], 0x1234);
  EXPECT_EQ(m.regs[R::BX], 0x0042);
  Call(0x3521);  // INT 21h leads to the stub's hook
  EXPECT_EQ(m.regs[R::ES], 0xFFF0);
  EXPECT_EQ(m.regs[R::BX], 0x0006);
  Call(0x5200);
  EXPECT_EQ(m.regs[R::ES], 0x04F4);
  EXPECT_EQ(m.regs[R::BX], 0x0018);
  // The word just below the list of lists: 04F4:0018 is linear 4F58h, and two bytes less is 4F56h.
  EXPECT_EQ(m.Read16(0x04F56), 0x0564);  // the first MCB, before the list of lists
}

TEST_F(DosServices, PrintStringStopsAtDollarOrAfter64Pieces) {
  ASSERT_TRUE(dos.Console().SetMode(1));
  m.regs[R::DS] = kData;
  m.regs[R::DX] = 0;
  Text(0, "Hello$world");
  Call(0x0900);
  EXPECT_EQ(console, "Hello");
  console.clear();
  // 20000 bytes without a dollar sign, more than the 64 * 256 = 16384 the function may print, so
  // only the limit can end the output. DS:DX still points here from the first call.
  std::fill(m.memory.begin() + kData * 16, m.memory.begin() + kData * 16 + 20000, 'a');
  Call(0x0900);
  EXPECT_EQ(console.size(), 64u * 256u);
}

TEST_F(DosServices, ReadAndWriteStandardHandles) {
  AddFile("$$CON", "SONG 1\r\n", 0)->preset = 1;
  // Input number 1 selects the $$CON text whose preset is 1, and handle 0 then reads from it.
  dos.SetConsoleInput(1);
  m.regs[R::DS] = kData;
  m.regs[R::DX] = 0x100;
  m.regs[R::BX] = 0;
  m.regs[R::CX] = 100;
  Call(0x3F00);
  EXPECT_FALSE(Carry());
  EXPECT_EQ(m.regs[R::AX], 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.memory[kData * 16 + 0x100]), 8), "SONG 1\r\n");
  // Standard output and standard error cannot be read: error 5, access denied.
  for (uint16_t h : {1, 2}) {
    m.regs[R::BX] = h;
    Call(0x3F00);
    EXPECT_TRUE(Carry());
    EXPECT_EQ(m.regs[R::AX], 5);
  }
  m.regs[R::BX] = 1;
  m.regs[R::CX] = 4;
  Call(0x4000);  // console mode 0 takes nothing
  EXPECT_FALSE(Carry());
  EXPECT_EQ(m.regs[R::AX], 0);
}

TEST_F(DosServices, PresetFilesAreOpenBeforeTheProgramStarts) {
  AddFile("DATA.BIN", "preset")->preset = 5;
  AddFile("HIGH.BIN", "beyond")->preset = 16;  // not below the handle count
  AddFile("$$CON", "one", 0)->preset = 1;
  dos.OpenPresetFiles();
  dos.SetConsoleInput(1);
  dos.SetConsoleInput(3);  // no such text: standard input stays
  m.regs[R::DS] = kData;
  m.regs[R::DX] = 0;
  m.regs[R::CX] = 16;
  m.regs[R::BX] = 5;
  Call(0x3F00);
  EXPECT_EQ(m.regs[R::AX], 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.memory[kData * 16]), 6), "preset");
  m.regs[R::BX] = 0;
  Call(0x3F00);
  EXPECT_EQ(m.regs[R::AX], 3);
  // Handle 6 was never opened, so the read fails with error 6, invalid handle.
  m.regs[R::BX] = 6;
  Call(0x3F00);
  EXPECT_TRUE(Carry());
  EXPECT_EQ(m.regs[R::AX], 6);
}

TEST_F(DosServices, OpenReadSeekAndFind) {
  AddFile("SUB\\SONG.DAT", "0123456789");
  m.regs[R::DS] = kData;
  m.regs[R::DX] = 0;
  Text(0, "sub\\song.dat");
  Call(0x3D00);
  ASSERT_FALSE(Carry());
  const uint16_t h = m.regs[R::AX];
  EXPECT_EQ(h, 5);
  m.regs[R::BX] = h;
  m.regs[R::CX] = 0xFFFF;
  // CX:DX is the signed 32-bit offset FFFFFFFCh. From the end of the 10-byte file it gives
  // position 6, returned in DX:AX.
  m.regs[R::DX] = 0xFFFC;  // -4 from the end
  Call(0x4202);
  EXPECT_EQ(m.regs[R::AX], 6);
  EXPECT_EQ(m.regs[R::DX], 0);
  m.regs[R::CX] = 600;  // more than two pieces asked for, four there
  m.regs[R::DX] = 0x200;
  Call(0x3F00);
  EXPECT_EQ(m.regs[R::AX], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.memory[kData * 16 + 0x200]), 4), "6789");
  Call(0x3E00);
  EXPECT_FALSE(Carry());
  // BX still holds the closed handle, so the second close must fail with error 6.
  Call(0x3E00);
  EXPECT_TRUE(Carry());
  EXPECT_EQ(m.regs[R::AX], 6);

  // Find first: exact 11-byte names only.
  m.regs[R::DX] = 0x0400;
  Call(0x1A00);
  struct Case {
    const char* pattern;
    int error;
    bool star_file;  // a file literally named "*.*" exists
  } const cases[] = {{"SUB\\*.*", 18, false}, {"SUB\\SONG.DAT", 0, false}, {"NONE\\X", 3, false},
                     {"SUB\\*.*", 0, true}};
  // A pattern is compared literally, so *.* finds nothing (18, no more files) until a file of that
  // very name exists. That case comes last because the file it adds stays for the rest of the
  // test. A missing directory gives 3, path not found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    if (c.star_file) AddFile("SUB\\*.*", "star");
    Text(0, c.pattern);
    m.regs[R::DX] = 0;
    m.regs[R::CX] = 0x0016;
    Call(0x4E00);
    EXPECT_EQ(Carry(), c.error != 0);
    if (c.error) {
      EXPECT_EQ(m.regs[R::AX], c.error);
    }
  }
  m.regs[R::DX] = 0x0400;
  Call(0x1A00);
  Text(0, "SUB\\SONG.DAT");
  m.regs[R::DX] = 0;
  Call(0x4E00);
  const uint8_t* r = &m.memory[kData * 16 + 0x400];
  EXPECT_EQ(r[0], 'A');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 1), 11), "SONG    DAT");
  // Equals the search attribute, still 16h in CX from the loop; the found file's own attribute is
  // at 15h.
  EXPECT_EQ(r[0x0C], 0x16);
  EXPECT_EQ(r[0x15], 0x21);
  EXPECT_EQ(r[0x1A], 10);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 0x1E), "SONG.DAT");
}

TEST_F(DosServices, MemoryFunctionsReportSizesInBx) {
  m.regs[R::BX] = 0x0100;
  Call(0x4800);
  ASSERT_FALSE(Carry());
  const uint16_t block = m.regs[R::AX];
  EXPECT_EQ(block, 0x0565);
  m.regs[R::BX] = 0xFFFF;
  Call(0x4800);
  EXPECT_TRUE(Carry());
  EXPECT_EQ(m.regs[R::AX], 8);
  // The new block's MCB is at 0564h and its data ends at 0665h, where the free block's MCB takes
  // one paragraph. From 0666h to A000h that leaves 999Ah paragraphs.
  EXPECT_EQ(m.regs[R::BX], 0xA000 - 0x0565 - 0x0100 - 1);
  m.regs[R::ES] = block;
  m.regs[R::BX] = 0xF000;
  Call(0x4A00);
  EXPECT_TRUE(Carry());
  EXPECT_EQ(m.regs[R::AX], 8);
  EXPECT_EQ(m.regs[R::BX], 0xA000 - 0x0565);  // the block and the free one after it
  // 1234h lies inside the arena, but no MCB stands in the paragraph before it: error 9.
  m.regs[R::ES] = 0x1234;
  Call(0x4900);
  EXPECT_TRUE(Carry());
  EXPECT_EQ(m.regs[R::AX], 9);
  m.regs[R::ES] = block;
  Call(0x4900);
  EXPECT_FALSE(Carry());
  m.regs[R::BX] = 2;
  Call(0x5801);
  Call(0x5800);
  EXPECT_EQ(m.regs[R::AX], 2);
  m.regs[R::BX] = 5;
  Call(0x5801);
  EXPECT_TRUE(Carry());
  EXPECT_EQ(m.regs[R::AX], 1);
}

TEST_F(DosServices, FunctionsNotProvidedHaltTheMachine) {
  for (const uint16_t ax : {0x0000, 0x6300, 0x4500, 0x4600, 0x4F00, 0xFF00, 0x4401, 0x3302}) {
    SCOPED_TRACE(ax);
    // The boxes pile up over the fixture's life, and the check below expects exactly one per call.
    boxes.clear();
    Call(ax);
    char expected[64];
    std::snprintf(expected, sizeof expected, "pc98dos: DOS call halt (function: %.4x)", ax);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], expected);
    EXPECT_TRUE(Carry());
    EXPECT_EQ(m.regs[R::AX], 1);
    // Call set CS:IP to FFF0:0007, so 0010h shows that the layer itself moved execution to the
    // halt address.
    EXPECT_EQ(m.regs[R::CS], 0xFFF0);
    EXPECT_EQ(m.regs[R::IP], 0x0010);
  }
  EXPECT_NE(trace.find("Result=1\nInt Trap Halt!"), std::string::npos);
}

TEST_F(DosServices, ExitWithNothingLeftHalts) {
  // AL is the return code, 3. No process remains to return to, so the machine halts.
  Call(0x4C03);
  EXPECT_NE(trace.find("exitProcess: All Process Done.\nInt Trap Halt!"), std::string::npos);
  EXPECT_EQ(dos.LastReturnCode(), 3);
  EXPECT_EQ(m.regs[R::IP], 0x0010);
}

}  // namespace
