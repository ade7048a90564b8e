// Model 1 and Model 2 in the built program's driver list.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

// Gets the driver list as text, checks the model2 row's fields through the helper, then searches
// the raw text for descriptions inside that subtype's element.
TEST(SegaModel2List, DriverListHasTheRow) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"sega", "model2", "SEGA MODEL-2(early model(DAYTONA USA))",
                                    {"code", "pcm0", "pcm1"},
                                    {{"stop", "0x0(0)", "stop code"}}});
  const size_t row = list.find("<subtype><name>model2</name>");
  ASSERT_NE(row, std::string::npos);
  // Searching from row skips earlier subtypes; a description found only in a later one lies past
  // the closing tag, and a missing one gives npos, the largest size_t, so both fail.
  EXPECT_LT(list.find("<description>SEGA MODEL-1</description>", row), list.find("</subtype>", row));
  for (const char* text : {"PCM data for 315-5560 #0", "PCM data for 315-5560 #1", "program code"})
    EXPECT_LT(list.find(text, row), list.find("</subtype>", row)) << text;
}

}  // namespace
