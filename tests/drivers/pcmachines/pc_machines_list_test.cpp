// The built program's driver list: "drivers.xml" as -list writes it names
// the PC-9821 and PC/AT rows, host-port and DOS, with their items and
// option defaults, and the titles of every PC machine family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;
using Option = mirl_test::ListedOption;

// Host-port rows take songs as numbered slots, while DOS rows take files, console texts and shell
// lines.
const std::vector<const char*> kHostPortFiles = {"code", "binary", "string", "bgm", "bgm2", "strlist"};
const std::vector<const char*> kDosFiles = {"code", "binary", "string", "file", "conin", "device", "shell"};

// Taking `a` by value leaves the shared lists unchanged, so several rows can be built from them.
std::vector<Option> Join(std::vector<Option> a, const std::vector<Option>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Defaults are compared as text, hex first and then decimal in brackets. bootcs 0x60 with bootip 0
// starts the processor at 0x600.
const std::vector<Option> kHostPortTail = {
    {"bootcs", "0x60(96)"},     {"bootip", "0x0(0)"},       {"funcvect", "0x7f(127)"},    {"addressing", "0x0(0)"},
    {"dataaddr", "0x0(0)"},     {"filesize", "0x1000(4096)"}, {"data2addr", "0x0(0)"},    {"file2size", "0x1000(4096)"},
    {"datamax", "0x20(32)"},    {"strlistmax", "0x0(0)"},   {"debug_mem", "0x0(0)"},      {"debug_mem2", "0x0(0)"},
    {"wstimer", "0x0(0)"}};
const std::vector<Option> kDosTail = {
    {"funcvect", "0x7f(127)"}, {"addressing", "0x0(0)"}, {"initseg", "0x0(0)"},    {"initoff", "0x0(0)"},
    {"dosmemory", "0xa000(40960)"}, {"files", "0x80(128)"}, {"debug_mem", "0x0(0)"}, {"debug_mem2", "0x0(0)"},
    {"wstimer", "0x0(0)"}};
const std::vector<Option> kPc98Head = {
    {"cpuclock", "0x258000(2457600)"}, {"clockmul", "0x2(2)"}, {"extramsize", "0x0(0)"}};
const std::vector<Option> kMidi = {{"midiout", "0x0(0)"}, {"midiout_type", "0x0(0)"}, {"midiout_mix", "0x220(544)"}};
// The third string, where given, is the option's description. The defaults multiply to 16 *
// 1193180 = 19090880 clocks a second.
const std::vector<Option> kAtHead = {
    {"cpuclock", "0x1234dc(1193180)", "x86 base clock"}, {"clockmul", "0x10(16)"}, {"extramsize", "0x0(0)"}};

TEST(PcMachinesList, DriverListNamesThePc9821AndPcAtRows) {
  // Each row joins the machine's head, the board's own options and the tail of its kind, with the
  // MIDI options before the tail on the PC-98 rows. A negative default appears as its 32-bit
  // pattern, so -13 is 0xfffffff3.
  const std::vector<Row> rows = {
      {"pc9821", "beep", "NEC PC-9821", kHostPortFiles,
       Join(Join(Join(kPc98Head, {{"beep_mix", "0x100(256)"}}), kMidi), kHostPortTail)},
      {"pc9821dos", "opn", "NEC PC-9821 series with PC-9801-26K + DOS3.30", kDosFiles,
       Join(Join(Join(kPc98Head, {{"dummysndrom", "0x0(0)"}, {"opn_mix", "0x180(384)"}, {"fm_mix", "0x0(0)"},
                                  {"ssg_mix", "0xfffffff3(-13)"}, {"showfm3ex", "0x0(0)"}}),
                 kMidi),
            kDosTail)},
      {"pcat", "adlib", "IBM PC/AT with AdLib", kHostPortFiles,
       Join(Join(kAtHead, {{"opl2_mix", "0x180(384)", "YM3812 mixing level"}}), kHostPortTail)},
      {"pcatdos", "ps1", "IBM PS/1 + DOS3.30", kDosFiles,
       Join(Join(kAtHead, {{"dcsg_mix", "0x100(256)"}, {"dac_mix", "0x100(256)"}}), kDosTail)},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list stops the test here, since the search for the absent AMD-98 title would pass on
  // it.
  ASSERT_FALSE(list.empty());
  for (const Row& r : rows) mirl_test::ExpectListedRow(list, r);
  // These titles are looked up with both tags around them, so "NEC PC-88VA2" is not satisfied by
  // the longer title that begins the same way.
  for (const char* title :
       {"NEC PC-9821 with SoundBlaster16", "NEC PC-9821 series with OTOMICHAN x2 + DOS3.30", "IBM PCjr / Tandy 1000",
        "IBM PC/AT with SoundBlaster Pro + DOS3.30", "NEC PC-9801 series with PC-9801-26K + DOS3.30",
        "NEC PC-88VA2 + PC-Engine + MSE", "NEC PC-88VA2"})
    EXPECT_NE(list.find(std::string("<description>") + title + "</description>"), std::string::npos) << title;
  // Without the tags this also catches longer titles that contain these words, such as one ending
  // in "+ DOS3.30".
  EXPECT_EQ(list.find("NEC PC-9821 with AMD-98"), std::string::npos) << "no AMD-98 on the PC-9821";
}

}  // namespace
