// Cartridge players know their titles by the CRC-32 of the image; the
// forger lives with the shared test support.
#pragma once

#include "tests/support/crc_forge.h"

namespace boardtest {
using mirl_test::ForgeCrc;
}  // namespace boardtest
