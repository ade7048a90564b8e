// The built program's driver list: "drivers.xml" as -list writes it names
// every Konami row of the Twin16, 007232, two-007232, 054539, 053260, YM3812, RF5C400, boot-loop, medal-game,
// System GX / ZR107, YM2203, 6809 YM2151, Jail Break, Double Dribble, Iron Horse, PSG, SN76489 and 8039 boards with
// its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::DriverListRow;

// Checks what the built program's driver list says about the boards, by holding a table of
// expected entries against the written list text. The table is built once and handed out by
// reference; the test writes the list once into a string, stops if that string is empty, and then
// passes the whole string with one row at a time to the shared row check. Control runs from table
// to list, so a board is looked for only if it has a row here. A changed title, item or default in
// a driver therefore has to be matched by an edit to its row.
const std::vector<Row>& Rows() {
  // Fields run: driver type, subtype, title, item types, then options with their defaults. A
  // default is text, unpadded lower-case hex with the signed decimal in brackets: 0x2e0(736) is
  // 2*256 + 14*16. A negative one shows its 32-bit two's complement, so ironhors has
  // 0xfffffff6(-10), which is 2^32 - 10. Both halves must be changed together. Titles are held as
  // they stand in the XML, so an ampersand is written escaped. Item and option names follow no
  // common pattern: mainevt pairs item pcm with option pcm1_mix, while bottom9 pairs pcm1 with
  // pcm1_mix.
  static const std::vector<Row> rows = {
      {"konami", "twin16",
       "TWIN16 SYSTEM",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x2e0(736)"}, {"pcm_mix", "0x100(256)"}, {"pcm2_mix", "0x100(256)"}}},
      {"konami", "thundercross", "THUNDER CROSS", {"code"}, {{"opm_mix", "0x120(288)"}}},
      {"konami", "salamander",
       "SALAMANDER",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x1e8(488)"}}},
      {"konami", "blkpanther", "BLACK PANTHER", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "tmnt",
       "Teenage Mutant Ninja Turtles",
       {"code", "pcm", "pcm2", "pcm3"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}, {"pcm3_mix", "0x100(256)"}}},
      {"konami", "88games",
       "88 GAMES",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"konami", "hcrash",
       "HYPER CRASH",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x1e8(488)"}}},
      {"konami", "ajax", "A-JAX", {"code", "pcm", "pcm2"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "flakattack", "FLAK ATTACK", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "gradius3", "GRADIUS III", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "scontra", "SUPER CONTRA", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "weclemans", "WEC Le Mans 24", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "mainevt", "MAIN EVENT", {"code", "pcm", "pcm2"}, {{"pcm1_mix", "0xa0(160)"}, {"pcm2_mix", "0x150(336)"}}},
      {"konami", "bottom9",
       "BOTTOM OF THE NINTH",
       {"code", "pcm1", "pcm2"},
       {{"pcm1_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"konami", "spy",
       "S.P.Y.",
       {"code", "pcm1", "pcm2"},
       {{"opl_mix", "0x300(768)"}, {"pcm1_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"konami", "chqflag",
       "CHEQUERED FLAG",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"konami", "crimfght", "CRIME FIGHTERS", {"code", "pcm"}, {{"opm_mix", "0x200(512)"}, {"pcm_mix", "0x130(304)"}}},
      {"konami", "hotchase",
       "HOT CHASE",
       {"code", "pcm1", "pcm2", "pcm3"},
       {{"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}}},
      {"konami", "054539", "X-MEN", {"code", "pcm"}, {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_order", "0x0(0)"}, {"pcm_lpf_freq", "0x0(0)"}}},
      {"konami", "polycomm", "POLYGONET COMMANDERS", {"code", "pcm"}, {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_order", "0x0(0)"}, {"pcm_lpf_freq", "0x0(0)"}}},
      {"konami", "lethal", "LETHAL ENFORCERS", {"code", "pcm"}, {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_order", "0x0(0)"}, {"pcm_lpf_freq", "0x0(0)"}}},
      {"konami", "prmrsocr", "PREMIER SOCCER", {"code", "pcm"}, {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_order", "0x0(0)"}, {"pcm_lpf_freq", "0x0(0)"}}},
      {"konami", "gijoe", "G.I. JOE", {"code", "pcm"}, {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_order", "0x0(0)"}, {"pcm_lpf_freq", "0x0(0)"}}},
      {"konami", "mtlchamp", "MARTIAL CHAMPION", {"code", "pcm"}, {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_order", "0x0(0)"}, {"pcm_lpf_freq", "0x0(0)"}}},
      {"konami", "054539x2", "VIOLENT STORM", {"code", "pcm"}, {{"pcm_mix", "0x80(128)"}, {"pcm_mix2", "0xd8(216)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}}},
      {"konami", "mystwarr", "MYSTIC WARRIORS", {"code", "pcm"}, {{"pcm_mix", "0x80(128)"}, {"pcm_mix2", "0xd8(216)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}}},
      {"konami", "dadandan", "KYUUKYOKU SENTAI DADANDAN", {"code", "pcm"}, {{"pcm_mix", "0x100(256)"}, {"pcm_mix2", "0xab(171)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}}},
      {"konami", "gaiapolis", "GAIAPOLIS", {"code", "pcm"}, {{"pcm_mix", "0x80(128)"}, {"pcm_mix2", "0xd8(216)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}}},
      {"konami", "053260", "PARODIUS DA!", {"code", "pcm"}, {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0xb3(179)"}, {"pcm_size", "0x80000(524288)"}, {"ram_addr", "0xf000(61440)"}, {"ram_size", "0x800(2048)"}, {"opm_addr", "0xf800(63488)"}, {"opm_mirror", "0x0(0)"}, {"pcm_addr", "0xfc00(64512)"}, {"irq_addr", "0xfa00(64000)"}, {"bank_addr", "0x0(0)"}, {"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}, {"stop", "0x0(0)"}}},
      {"konami", "glfgreat", "GOLFING GREATS", {"code", "pcm"}, {{"pcm_mix", "0xb3(179)"}, {"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}, {"stop", "0x0(0)"}}},
      {"konami", "hcastle", "HAUNTED CASTLE", {"code", "pcm"}, {{"opl_mix", "0x50(80)"}, {"pcm_mix", "0x12c(300)"}, {"scc_mix", "0x96(150)"}}},
      {"konami", "battlantis", "BATTLANTIS", {"code"}, {{"opl_mix", "0x50(80)"}}},
      {"konami", "rollerg", "ROLLERGAMES", {"code", "pcm"}, {{"opl_mix", "0x380(896)"}, {"pcm_mix", "0xb3(179)"}}},
      {"konami", "overdrive",
       "OVER DRIVE",
       {"code", "pcm"},
       {{"opm_mix", "0x100(256)"}, {"pcm1_mix", "0xb3(179)"}, {"pcm2_mix", "0xb3(179)"}}},
      {"konami", "hornet", "KONAMI HORNET SYSTEM", {"code", "pcm"}, {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x1000000(16777216)"}}},
      {"konami", "gticlub",
       "KONAMI GTI CLUB SYSTEM",
       {"code", "pcm"},
       {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x1000000(16777216)"}}},
      {"konami", "hexion", "HEXION", {"code", "pcm"}, {{"scc_mix", "0x100(256)"}, {"pcm_mix", "0xf0(240)"}}},
      {"konami", "divebomb", "Kyuukouka Bakugekitai", {"code"}, {{"psg_mix", "0x64(100)"}}},
      {"konami", "tsururinkun", "KONAMI TSURURIN-KUN", {"code", "pcm"}, {{"scc_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"konami", "shuriboy", "SHURIKEN BOY", {"code", "pcm"}, {{"scc_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"konami", "fuusenpn", "FUUSEN PENTA", {"code", "pcm"}, {{"scc_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"konami", "tsupenta", "TSURIKKO PENTA", {"code", "pcm"}, {{"scc_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"konami", "mariorou", "MARIO ROULETTE", {"code", "pcm"}, {{"scc_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"konami", "slimekun", "SLIME KUN", {"code", "pcm"}, {{"scc_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"konami", "systemgx",
       "KONAMI GX SYSTEM",
       {"code", "pcm"},
       {{"pcm_mix", "0x80(128)"}, {"pcm_size", "0x400000(4194304)"}, {"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}}},
      {"konami", "zr107",
       "KONAMI ZR107 SYSTEM",
       {"code", "pcm"},
       {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x600000(6291456)"}, {"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}}},
      {"konami", "bladestl", "BLADES OF STEEL", {"code", "pcm"}, {{"opn_mix", "0x100(256)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "combatsc", "COMBAT SCHOOL", {"code", "pcm"}, {{"opn_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"bootleg", "combatscb", "COMBAT SCHOOL (bootleg)", {"code"}, {{"opn_mix", "0x100(256)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "contra", "CONTRA", {"code"}, {}},
      {"konami", "jackal", "TOKUSYU BUTAI JACKAL", {"code"}, {}},
      {"konami", "rocknrage", "ROCK'N RAGE", {"code", "pcm"}, {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"konami", "jailbrek", "JAIL BREAK", {"code", "pcm"}, {{"ssg_mix", "0xc0(192)"}, {"pcm_mix", "0xc0(192)"}}},
      {"konami", "ddribble", "DOUBLE DRIBBLE", {"code", "pcm"}, {}},
      {"konami", "ironhors", "IRON HORSE", {"code"}, {{"fm_mix", "0x0(0)"}, {"ssg_mix", "0xfffffff6(-10)"}}},
      {"konami", "surpatk", "SURPRISE ATTACK", {"code"}, {{"opm_mix", "0x100(256)"}}},
      {"konami", "timeplt", "TIME PILOT", {"code"}, {{"psg1_mix", "0x100(256)"}, {"psg2_mix", "0x100(256)"}}},
      {"konami", "rocnrope", "ROC'N ROPE", {"code"}, {{"psg1_mix", "0x100(256)"}, {"psg2_mix", "0x100(256)"}}},
      {"konami", "pooyan", "POOYAN", {"code"}, {{"psg1_mix", "0x100(256)"}, {"psg2_mix", "0x100(256)"}}},
      {"konami", "frogger", "FROGGER", {"code"}, {{"psg1_mix", "0x100(256)"}}},
      {"konami", "scramble", "SCRAMBLE", {"code"}, {{"psg1_mix", "0x100(256)"}, {"psg2_mix", "0x100(256)"}}},
      {"konami", "hustler", "VIDEO HUSTLER", {"code"}, {{"psg1_mix", "0x100(256)"}}},
      {"konami", "locomotn", "LOCO MOTION", {"code"}, {{"psg1_mix", "0x100(256)"}}},
      {"konami", "gx400",
       "GX400",
       {"code", "wave0", "wave1", "bubble"},
       {{"psgp_mix", "0x78(120)"}, {"psgs_mix", "0x80(128)"}, {"k5289_mix", "0x110(272)"}, {"pcm_mix", "0x120(288)"},
        {"bubble_system", "0x0(0)"}, {"bubble_offset", "0x100(256)"}}},
      {"konami", "trackfld",
       "TRACK &amp; FIELD",  // as the XML writes it
       {"code", "pcm"},
       {{"dcsg_mix", "0x128(296)"}, {"dac_mix", "0xe8(232)"}, {"pcm_mix", "0x120(288)"}}},
      {"konami", "hyperspt",
       "HYPER SPORTS",
       {"code", "pcm"},
       {{"dcsg_mix", "0xc0(192)"}, {"dac_mix", "0x60(96)"}, {"pcm_mix", "0x160(352)"}}},
      {"konami", "sbasketb",
       "SUPER BASKETBALL",
       {"code", "pcm"},
       {{"dcsg_mix", "0xb0(176)"}, {"dac_mix", "0x80(128)"}, {"pcm_mix", "0x1d0(464)"}}},
      {"konami", "mikie", "SHINNYUU SHAIN TOORUKUN", {"code"}, {{"dcsg1_mix", "0x100(256)"}, {"dcsg2_mix", "0x100(256)"}}},
      {"konami", "megazone", "MEGA ZONE", {"code", "sub"}, {{"psg_mix", "0x120(288)"}, {"dac_mix", "0x60(96)"}}},
      {"konami", "gyruss",
       "Gyruss",
       {"code", "sub"},
       {{"psg1_mix", "0x60(96)"}, {"psg2_mix", "0x60(96)"}, {"psg3_mix", "0x60(96)"}, {"psg4_mix", "0x60(96)"},
        {"psg5_mix", "0x60(96)"}, {"dac_mix", "0xc0(192)"}, {"use_classic_ssg", "0x1(1)"}}},
      {"konami", "kontest", "KONAMI TEST BOARD", {"code"}, {{"sn_mix", "0x80(128)"}}},
      {"konami", "gberet", "GREEN BERET", {"code"}, {{"psg_mix", "0x140(320)"}}},
      {"konami", "mrgoemon", "MR. GOEMON", {"code"}, {{"psg_mix", "0x140(320)"}}},
      {"konami", "circusc", "CIRCUS CHARLIE", {"code"}, {{"psg1_mix", "0x100(256)"}, {"psg2_mix", "0x100(256)"}}},
      {"konami", "cuebrick", "CUE BRICK (World version)", {"code"}, {{"opm_mix", "0x100(256)"}}},
      {"konami", "yiear", "YIE AR KUNG-FU", {"code", "pcm"}, {{"psg_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"konami", "pingpong", "KONAMI'S PING-PONG", {"code"}, {{"dcsg_mix", "0x90(144)"}}},
      {"konami", "shaolins", "SHAO-LIN'S ROAD", {"code"}, {{"ssg1_mix", "0x100(256)"}, {"ssg2_mix", "0x100(256)"}}},
  };
  // The vector is a function-local static, built on the first call and kept until the program
  // ends, so the reference stays good for the caller's whole loop and no row is copied. It is
  // const, so one test cannot alter what another would see.
  return rows;
}

// One test covers the whole table instead of one test per board, so the list has to be written
// only once. The type field matters as well as the subtype: combatsc is expected under konami, but
// combatscb under bootleg. A row with an empty option list, such as contra or ddribble, names no
// default at all. Nor should a row be read as the full set of options a board takes: the ajax row
// has only the two mix options, while the Z80 board tests also set pcm_lpf_order and pcm_lpf_freq
// on that board.
TEST(KonamiBoardList, DriverListNamesTheRowsWithTheirOptions) {
  // Must come before the list is written, since WriteDriverList takes it as its argument. As a
  // local of the test body it lives until the last row has been checked, and each run of the test
  // gets a fresh one.
  mirl_test::UserSetup user;
  // The list is kept as one string and reused for the whole table, so every row is checked against
  // the same output and the cost of writing it does not grow with the number of rows.
  const std::string list = mirl_test::WriteDriverList(user);
  // A fatal check on purpose: it leaves the test body at once. With a mere EXPECT the loop would
  // go on with an empty string and bury the one real cause, that no list came back, under messages
  // about single boards.
  ASSERT_FALSE(list.empty());
  // Rows are taken by reference, in table order, but no row depends on the one before it. A new
  // board can go anywhere in the table, and this loop needs no change for it.
  for (const Row& r : Rows()) {
    // Failures raised inside the helper would point at the helper's own source line, which is the
    // same for each board. The trace adds the subtype to the message, for example gradius3, and
    // ends with the loop pass, so it never sticks to the next row.
    SCOPED_TRACE(r.subtype);
    // Gets the whole list, not a piece cut out for this board, so finding the right entry is the
    // helper's work. Subtypes can be prefixes of others, as with 054539 and 054539x2 or combatsc
    // and combatscb, which matters to anyone who changes how an entry is found.
    mirl_test::ExpectDriverListRow(list, r);
  }
}

}  // namespace
