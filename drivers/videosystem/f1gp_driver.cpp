#include "drivers/videosystem/f1gp_driver.h"

#include <iterator>

#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kTag = "videosystem";
constexpr const char* kSubtypes[] = {"f1gp"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "f1gp", {"F-1 GRAND PRIX"}, VS_YM2610_REGIONS, {VS_YM2610_MIX_OPTIONS}},
    {},
};

// Latch at 0x14, chip written at 0x18-0x1B and read at 0x18 and 0x1A only
// (0x19 and 0x1B read back the last byte), bank ports 0x00 and 0x0C.
constexpr VsBoardSpec kSpec = {
    .title = "F-1 GRAND PRIX", .cpu_clock = 5000000.0, .code_size = 0x30000, .adpcm_a_size = 0x100000,
    .adpcm_b_size = 0x100000, .map = VsMap::kRamAndWindow, .code_at_start = true, .window_start = 0x8000,
    .bank_base = 0x8000, .bank_mask = 1, .bank_ports = {0x00, 0x0C}, .chip_read = {{0x18, 0x18}, {0x1A, 0x1A}},
    .chip_write = {0x18, 0x1B}, .status_or_port = -1, .ack_port = -1, .latch_ports = {0x14, -1},
    .stop_code = 1, .finish_cycles = 1000, .swap_adpcm_a = false, .memory_view = true, .constant_ack = false,
    .volume_option = nullptr};

}  // namespace

SS_BOARD_FACTORY(F1GPDriver, kTag, kSubtypes, kRecords);

F1GPDriver::F1GPDriver() : VsBoardOf(kSpec) {}
