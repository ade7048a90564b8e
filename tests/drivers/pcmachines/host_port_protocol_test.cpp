// The host ports on a bare machine: identification, the bank addresses, the
// string and slot copies with their failures, the option checks, and the
// request hook's DOS form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/cpu286/i286.h"
#include "machines/dos/cpchdos.h"
#include "machines/hosts/pch.h"
#include "titles/driver_config.h"

namespace {

// Drives a HostPortProtocol through its byte registers at 0x7D0 upwards and checks the status, the
// registers and the machine memory it leaves behind. A test that issues a command configures the
// protocol first, puts the arguments in the registers, then writes the code to 0x7D0 and reads the
// status back from that same port: 0x00 for done, 0xFF for refused. Copies land in the fixture's
// machine at the segment and offset held in registers 4 to 7. The DOS request test stands apart,
// with its own DOS machine and protocol and the global CPU state.
struct Ports : ::testing::Test {
  PCH machine;
  HostPortProtocol ports;
  ssDriverConfig config;

  // A failed ASSERT returns from this helper only, so the calling test is marked failed but its
  // body goes on.
  void Configure(std::initializer_list<std::pair<const char*, int32_t>> options = {}) {
    for (const auto& [name, value] : options) config.SetOption(name, value);
    std::string error;
    ASSERT_TRUE(ports.Configure(&config, error)) << error;
  }
  void Set(int reg, uint8_t v) { ports.WritePort(machine, 0x7D0 + reg, v); }
  // Low byte first: Target(0x1234, 0x0005) leaves 05 00 34 12 in registers 4 to 7.
  void Pair(int reg, uint16_t v) {
    Set(reg, static_cast<uint8_t>(v));
    Set(reg + 1, static_cast<uint8_t>(v >> 8));
  }
  // The arguments must be in the registers before this call, as the status is read right after the
  // code is written.
  uint8_t Command(uint8_t code) {
    ports.WritePort(machine, 0x7D0, code);
    return ports.ReadPort(0x7D0);
  }
  void Target(uint16_t segment, uint16_t offset) {
    Pair(4, offset);
    Pair(6, segment);
  }
};

TEST_F(Ports, IdentifyAndUnknownCodes) {
  Configure();
  EXPECT_EQ(Command(0), 0x00);
  EXPECT_EQ(std::string({char(ports.ReadPort(0x7D2)), char(ports.ReadPort(0x7D3)), char(ports.ReadPort(0x7D4)),
                         char(ports.ReadPort(0x7D5))}),
            "MIRL");
  // 1 and 18 directly follow the known codes 0 and 17. A refused code leaves the reply of command
  // 0 in place, so 'M' still reads back.
  for (const uint8_t code : {1, 18, 0x40, 0x31 + 1, 0xFF}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Command(code), 0xFF);
    EXPECT_EQ(ports.ReadPort(0x7D2), 'M');
  }
}

TEST_F(Ports, BankAddresses) {
  Configure();
  // Register 2 picks the bank. Only 0 and 1 exist, so 2 is refused and neither address may change.
  Set(2, 2);
  Target(0x1234, 0x0005);
  EXPECT_EQ(Command(16), 0xFF);
  EXPECT_EQ(ports.GetBank(0).load_address, 0u);
  EXPECT_EQ(ports.GetBank(1).load_address, 0u);
  Set(2, 1);
  EXPECT_EQ(Command(16), 0x00);
  EXPECT_EQ(ports.GetBank(1).load_address, 0x12345u);
  // Clears the registers, so the address read back below can only come from command 17.
  Target(0, 0);
  EXPECT_EQ(Command(17), 0x00);  // normalised: 1234:0005
  EXPECT_EQ(ports.Register(4), 0x05);
  EXPECT_EQ(ports.Register(5), 0x00);
  EXPECT_EQ(ports.Register(6), 0x34);
  EXPECT_EQ(ports.Register(7), 0x12);
}

TEST_F(Ports, StringCopies) {
  {
    // Must run before the Configure below: both use the same config, and that call puts strlistmax
    // into it.
    HostPortProtocol none;
    std::string error;
    ASSERT_TRUE(none.Configure(&config, error));
    none.SetString(0, "x");
    none.WritePort(machine, 0x7D0, 24);
    EXPECT_EQ(none.ReadPort(0x7D0), 0xFF) << "strlistmax 0";
  }
  Configure({{"strlistmax", 4}});
  ports.SetString(1, "old");
  ports.SetString(1, "hi");
  // Guard bytes: "hi" takes 0x2000 and 0x2001, its terminator must overwrite the first guard, and
  // the second must survive.
  machine.Write8(0x2002, 0xAA);
  machine.Write8(0x2003, 0xAA);
  Target(0x0200, 0x0000);
  Pair(2, 1);
  EXPECT_EQ(Command(24), 0x00);
  EXPECT_EQ(machine.Read8(0x2000), 'h');
  EXPECT_EQ(machine.Read8(0x2001), 'i');
  EXPECT_EQ(machine.Read8(0x2002), 0x00);
  EXPECT_EQ(machine.Read8(0x2003), 0xAA);
  for (const uint16_t index : {0, 4}) {  // absent, past the list
    Pair(2, index);
    EXPECT_EQ(Command(24), 0xFF);
  }
}

TEST_F(Ports, SlotCopies) {
  Configure({{"filesize", 16}, {"datamax", 4}});
  // Marking slot 2 of bank 0 hands back its 16 byte buffer, filled here with 0x10 to 0x1F. With
  // datamax 4 the last valid slot is 3.
  uint8_t* slot = ports.MarkSlot(0, 2);
  ASSERT_NE(slot, nullptr);
  for (int i = 0; i < 16; ++i) slot[i] = static_cast<uint8_t>(0x10 + i);
  EXPECT_EQ(ports.MarkSlot(0, 4), nullptr);

  Target(0x0100, 0x0000);
  for (const uint16_t s : {1, 4}) {  // unnamed, not below datamax
    machine.Write8(0x1000, 0xEE);
    Pair(2, s);
    EXPECT_EQ(Command(32), 0xFF);
    EXPECT_EQ(machine.Read8(0x1000), 0xEE);
  }
  Pair(2, 2);
  EXPECT_EQ(Command(32), 0x00);
  EXPECT_EQ(machine.Read8(0x1000), 0x10);
  EXPECT_EQ(machine.Read8(0x100F), 0x1F);
  EXPECT_EQ(Command(33), 0xFF) << "bank 1 holds nothing";

  // Part copies: the block at 0000:3000 names 0000:4000, offset, length.
  struct Case {
    uint32_t offset, length, copied;
  };
  // The length is clipped to the end of the 16 byte slot: offset 12 with length 100 copies 4
  // bytes, 0x1C to 0x1F. When nothing is left to copy the command reports 0xFF.
  for (const Case c : {Case{4, 4, 4}, Case{12, 100, 4}, Case{16, 4, 0}, Case{40, 4, 0}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.offset * 1000 + c.length);
    for (uint32_t i = 0; i < 8; ++i) machine.Write8(0x4000 + i, 0xEE);
    const uint8_t block[12] = {0x00, 0x40, 0x00, 0x00, uint8_t(c.offset), uint8_t(c.offset >> 8), 0, 0,
                               uint8_t(c.length), uint8_t(c.length >> 8), 0, 0};
    machine.WriteBlock(0x3000, block, 12);
    // The target is now the parameter block, not the destination; registers 2 and 3 still name
    // slot 2 from the whole copy above.
    Target(0x0300, 0x0000);
    EXPECT_EQ(Command(48), c.copied ? 0x00 : 0xFF);
    for (uint32_t i = 0; i < 8; ++i)
      EXPECT_EQ(machine.Read8(0x4000 + i), i < c.copied ? 0x10 + c.offset + i : 0xEE) << i;
  }
}

TEST_F(Ports, ZeroSizeBankCopiesNothing) {
  Configure({{"filesize", 0}});
  EXPECT_EQ(ports.MarkSlot(0, 1), nullptr);
  Pair(2, 1);
  Target(0x0100, 0);
  EXPECT_EQ(Command(32), 0xFF);
}

TEST_F(Ports, OptionsThatWouldWrapAreRefused) {
  struct Case {
    const char* name;
    int32_t value;
  };
  // The last two values are positive, so a check for the sign alone would let them through.
  for (const Case c : {Case{"filesize", -1}, Case{"file2size", -4096}, Case{"datamax", -1}, Case{"strlistmax", -1},
                       Case{"datamax", 0x40000000}, Case{"strlistmax", 0x7FFFFFFF}}) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    // A fresh config and protocol for each case, so that one bad value cannot cause the next
    // refusal.
    ssDriverConfig bad;
    bad.SetOption(c.name, c.value);
    HostPortProtocol p;
    std::string error;
    EXPECT_FALSE(p.Configure(&bad, error));
    EXPECT_NE(error.find("Invalid option"), std::string::npos);
  }
}

TEST_F(Ports, AddressOptions) {
  // Mode 1 takes the high word as segment and the low word as offset: 0x12340 + 5. Mode 0 gives
  // the low 20 bits of the value.
  EXPECT_EQ(HostPortProtocol::LinearAddress(1, 0x12340005), 0x12345u);
  EXPECT_EQ(HostPortProtocol::LinearAddress(0, 0x12340005), 0x40005u);
  // 0xFFFF0 + 0x10 passes the first megabyte and keeps bit 20.
  EXPECT_EQ(HostPortProtocol::LinearAddress(1, static_cast<int32_t>(0xFFFF0010)), 0x100000u);  // not wrapped
}

// The DOS players' requests: Play queues a select alone, which makes the
// song's console-input text standard input before the program's interrupt;
// a start is not theirs and is not taken.
TEST(DosRequests, SelectChoosesStandardInputAndStartIsNotTaken) {
  CPCHDos dos;
  dos.InitDos(0, 16, 0xA000);
  CPCHDosPath path;
  path.Assign(0, "$$CON");
  CPCHDosFile* text = dos.FileSystem().CreateFile(path);
  // The same number as the QueueDosPlay below, which is how the select finds this text.
  text->preset = 4;
  std::copy_n("abc", 3, text->BeginWrite(0, 3));
  text->EndWrite();
  // An interrupt vector holds the offset first, then the segment.
  dos.Write16(0x7F * 4, 0x0040);  // the program's handler at 1234:0040
  dos.Write16(0x7F * 4 + 2, 0x1234);
  dos.InstallCallbacks();  // the core enters the vector through the machine's memory
  HostPortProtocol ports;
  ports.SetFunctionVector(0x7F);

  ports.QueueDosPlay(dos, 4);
  EXPECT_EQ(dos.Mailbox().pending, 1);
  ASSERT_TRUE(dos.DeliverRequest());
  ASSERT_EQ(dos.Mailbox().command, RequestSelect);
  EXPECT_TRUE(ports.OnDosRequestHook(dos, dos.Dos(), HostPortProtocol::kRequestHook));
  // Taking the request leaves the CPU at the program's own handler, read from vector 0x7F.
  EXPECT_EQ(i286_state.cs, 0x1234);
  EXPECT_EQ(i286_state.ip, 0x0040);
  uint8_t got[8] = {};
  uint32_t n = 0;
  // Handle 0 is standard input, so the read shows that the select put the text there.
  ASSERT_EQ(dos.Dos().Handles().Read(0, got, sizeof got, n), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), n), "abc");

  dos.WritePort(0x7E8, 0x8E);  // the stub's end of the request: not busy
  dos.ClearRequests();
  dos.Request(RequestStart, 4);
  ASSERT_TRUE(dos.DeliverRequest());
  EXPECT_FALSE(ports.OnDosRequestHook(dos, dos.Dos(), HostPortProtocol::kRequestHook));
  EXPECT_FALSE(ports.OnDosRequestHook(dos, dos.Dos(), 0xFD880));
}

}  // namespace
