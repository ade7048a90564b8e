/*
 * Describes one YM2610 board as a table of ports, sizes and clocks and registers its factory;
 * loading, mapping and commands are all handled by VsBoard from that table.
 */
#include "drivers/videosystem/taotaido_driver.h"

#include <iterator>

#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kTag = "videosystem";
constexpr const char* kSubtypes[] = {"taotaido"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "taotaido", {"TAO TAIDO"}, VS_YM2610_REGIONS, {VS_YM2610_MIX_OPTIONS}},
    {},
};

// Chip at 0x00-0x03, bank port 0x04, latch at 0x0C.
constexpr VsBoardSpec kSpec = {
    .title = "TAOTAIDO", .cpu_clock = 5000000.0, .code_size = 0x20000, .adpcm_a_size = 0x200000,
    .adpcm_b_size = 0x100000, .map = VsMap::kRamAndWindow, .code_at_start = true, .window_start = 0x8000,
    .bank_base = 0, .bank_mask = 3, .bank_ports = {0x04, -1}, .chip_read = {{0x00, 0x03}, {}},
    .chip_write = {0x00, 0x03}, .status_or_port = -1, .ack_port = -1, .latch_ports = {0x0C, -1},
    .stop_code = 1, .finish_cycles = 1000, .swap_adpcm_a = false, .memory_view = true, .constant_ack = false,
    .volume_option = nullptr};

}  // namespace

SS_BOARD_FACTORY(TaotaidoDriver, kTag, kSubtypes, kRecords);

// VsBoard keeps a reference to the table, so kSpec must outlive the board. Bank value 3 maps
// offset 0x18000, the last 32 KB of the code.
TaotaidoDriver::TaotaidoDriver() : VsBoardOf(kSpec) {}
