// A YM2203 FM tone for the two-YM2203 board tests: the board fixture's.
#pragma once

#include "tests/drivers/board_fixture.h"

namespace capcomtest {

using boardtest::OpnToneHz;
using boardtest::OpnToneWrites;

}  // namespace capcomtest
