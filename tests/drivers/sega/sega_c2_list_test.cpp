// System C and C2 in the built program's driver list.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

// Both rows are looked up in one list text, so the two subtypes are checked against the same
// output.
TEST(SegaC2List, DriverListHasTheRows) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // A fatal check: with no list text the row checks below would only report missing rows.
  ASSERT_FALSE(list.empty());
  // Defaults are matched as printed text, lower-case hex with the decimal in brackets: 0x130 is
  // expected as 0x130(304). This board has no sample chip, so its row names code alone and no pcm
  // option.
  mirl_test::ExpectListedRow(list, {"sega", "systemc", "SEGA SYSTEM C", {"code"},
                                    {{"fm_mix", "0x130(304)", "YM3438 mixing level"},
                                     {"ssg_mix", "0xa0(160)", "SN76489 mixing level"},
                                     {"init_addr", "0x0(0)", "INITIALIZE execute address(if necessary)"},
                                     {"irq_addr", "0x0(0)", "SOUND IRQ execute address"},
                                     {"proc_addr", "0x0(0)", "CODE PROCEDURE execute address"},
                                     {"code_addr", "0x0(0)", "SOUND CODE FETCH address(0xff5001, etc.)"},
                                     {"useIRQ2", "0x0(0)", "if use IRQ2(YM3438 INT), 1"},
                                     {"stop", "0x0(0)", "SOUND STOP CODE"}}});
  // The pcm ROM type, pcm_mix and pcm_size are what this row adds. Entries such as fm_mix give
  // only name and default, leaving their label to the row above.
  mirl_test::ExpectListedRow(list, {"sega", "systemc2", "SEGA SYSTEM C2", {"code", "pcm"},
                                    {{"fm_mix", "0x130(304)"}, {"ssg_mix", "0xa0(160)"},
                                     {"pcm_mix", "0xe0(224)", "uPD7759 mixing level"},
                                     {"pcm_size", "0x0(0)", "PCM data size"},
                                     {"proc_addr", "0x0(0)", "CODE PROCEDURE execute address"},
                                     {"init_addr", "0x0(0)"}, {"irq_addr", "0x0(0)"}, {"code_addr", "0x0(0)"},
                                     {"useIRQ2", "0x0(0)"}, {"stop", "0x0(0)"}}});
}

}  // namespace
