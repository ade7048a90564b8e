/*
 * Describes one board entirely as constant data: the factory matches the subtype in kSubtypes, and
 * the constructor hands kSpec to the shared board class, which does the work.
 */
#include "drivers/videosystem/welltris_driver.h"

#include <iterator>

#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kTag = "videosystem";
constexpr const char* kSubtypes[] = {"welltris"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "welltris", {"WELLTRIS", "MIYASU NONKI NO QUIZ 18-KIN"}, VS_YM2610_REGIONS, {VS_YM2610_MIX_OPTIONS}},
    {},
};

// Chip at 0x08-0x0B, bank port 0x00, latch at 0x10.
constexpr VsBoardSpec kSpec = {
    .title = "WELLTRIS", .cpu_clock = 4000000.0, .code_size = 0x20000, .adpcm_a_size = 0x200000,
    .adpcm_b_size = 0x80000, .map = VsMap::kRamAndWindow, .code_at_start = true, .window_start = 0x8000,
    .bank_base = 0, .bank_mask = 3, .bank_ports = {0x00, -1}, .chip_read = {{0x08, 0x0B}, {}},
    .chip_write = {0x08, 0x0B}, .status_or_port = -1, .ack_port = -1, .latch_ports = {0x10, -1},
    .stop_code = 1, .finish_cycles = 100000, .swap_adpcm_a = false, .memory_view = true, .constant_ack = false,
    .volume_option = nullptr};

}  // namespace

SS_BOARD_FACTORY(WelltrisDriver, kTag, kSubtypes, kRecords);

// kSpec has static storage, so it outlives any driver built from it; a change to the board's ports
// or clock belongs there.
WelltrisDriver::WelltrisDriver() : VsBoardOf(kSpec) {}
