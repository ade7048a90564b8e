#include "drivers/videosystem/pipedrm_driver.h"

#include <iterator>

#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kTag = "videosystem";
constexpr const char* kSubtypes[] = {"pipedrm"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "pipedrm", {"PIPE DREAM"}, VS_YM2610_REGIONS,
     {{"opnb_mix", 256, "YM2610 Total level"}, VS_YM2610_MIX_OPTIONS}},
    {},
};

// Latch at 0x16 (acknowledged at 0x17), chip at 0x18-0x1B with 0x1A
// reading both status bytes ORed, bank port 0x04 over a read-only window.
constexpr VsBoardSpec kSpec = {
    .title = "PIPEDRM", .cpu_clock = 3579545.0, .code_size = 0x20000, .adpcm_a_size = 0x80000,
    .adpcm_b_size = 0x80000, .map = VsMap::kRamAndWindowNoFetch, .code_at_start = false, .window_start = 0x10000,
    .bank_base = 0x10000, .bank_mask = 1, .bank_ports = {0x04, -1}, .chip_read = {{0x18, 0x19}, {0x1B, 0x1B}},
    .chip_write = {0x18, 0x1B}, .status_or_port = 0x1A, .ack_port = 0x17, .latch_ports = {0x16, -1},
    .stop_code = 1, .finish_cycles = 0, .swap_adpcm_a = false, .memory_view = false, .constant_ack = false,
    .volume_option = "opnb_mix"};

}  // namespace

SS_BOARD_FACTORY(PipedrmDriver, kTag, kSubtypes, kRecords);

PipedrmDriver::PipedrmDriver() : VsBoardOf(kSpec) {}
