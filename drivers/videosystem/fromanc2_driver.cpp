/*
 * Describes three YM2610 boards as data rows and builds the shared Video System driver on the one
 * that fits the title's subtype. The base does the loading, mapping and playing from that row, so
 * the boards differ here just in values such as the memory map, the latch ports, banking and the
 * ADPCM-A byte swap. The constructor does no more than pick the row and remember its number.
 */
#include "drivers/videosystem/fromanc2_driver.h"

#include <iterator>

#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kTag = "videosystem";
// The order is part of the variant numbering: it has to agree with the Variant enum and with
// kSpecs, so "inufuku" stays third as variant 2. A new subtype needs an entry at the same place in
// all three.
constexpr const char* kSubtypes[] = {"fromanc2", "fromanc4", "inufuku"};

// The Final Romance rows name the sample region as the board's list does,
// three blanks included.
const ssDriverTypeRecord kRecords[] = {
    {kTag, "fromanc2", {"FINAL ROMANCE 2", "FINALROMANCE R"},
     {{"code", "program code"}, {"adpcma", "ADPCM   data"}, {"adpcmb", "ADPCM-B data"}}, {VS_YM2610_MIX_OPTIONS}},
    {kTag, "fromanc4", {"FINAL ROMANCE 4"}, {{"code", "program code"}, {"adpcma", "ADPCM   data"}, {"adpcmb", "ADPCM-B data"}},
     {VS_YM2610_MIX_OPTIONS}},
    {kTag, "inufuku", {"SUKUSUKU INUFUKU"}, VS_YM2610_REGIONS, {VS_YM2610_MIX_OPTIONS}},
    {},
};

// Chip at 0x08-0x0B, latch at 0x00 and 0x04, no bank port; the acknowledge
// answers 0xFF for the interrupt and leaves the line alone.
constexpr VsBoardSpec kFromanc2 = {
    .title = "FINAL ROMANCE 2", .cpu_clock = 8000000.0, .code_size = 0x30000, .adpcm_a_size = 0x800000,
    .adpcm_b_size = 0x100000, .map = VsMap::kFlatRamAtE000, .code_at_start = true, .window_start = 0x8000,
    .bank_base = 0, .bank_mask = 0, .bank_ports = {-1, -1}, .chip_read = {{0x08, 0x0B}, {}},
    .chip_write = {0x08, 0x0B}, .status_or_port = -1, .ack_port = -1, .latch_ports = {0x00, 0x04},
    .stop_code = 1, .finish_cycles = 1000, .swap_adpcm_a = false, .memory_view = true, .constant_ack = true,
    .volume_option = nullptr};
// Equal to the Final Romance 2 row except for the title and swap_adpcm_a, so a change to the
// common hardware values belongs in both rows.
constexpr VsBoardSpec kFromanc4 = {
    .title = "FINAL ROMANCE 4", .cpu_clock = 8000000.0, .code_size = 0x30000, .adpcm_a_size = 0x800000,
    .adpcm_b_size = 0x100000, .map = VsMap::kFlatRamAtE000, .code_at_start = true, .window_start = 0x8000,
    .bank_base = 0, .bank_mask = 0, .bank_ports = {-1, -1}, .chip_read = {{0x08, 0x0B}, {}},
    .chip_write = {0x08, 0x0B}, .status_or_port = -1, .ack_port = -1, .latch_ports = {0x00, 0x04},
    .stop_code = 1, .finish_cycles = 1000, .swap_adpcm_a = true, .memory_view = true, .constant_ack = true,
    .volume_option = nullptr};
// Latch at 0x04 only, bank port 0x00 over 0x8000-0xFFFF.
constexpr VsBoardSpec kInufuku = {
    .title = "SUKUSUKU INUFUKU", .cpu_clock = 8000000.0, .code_size = 0x30000, .adpcm_a_size = 0x800000,
    .adpcm_b_size = 0x100000, .map = VsMap::kCodeRamAt7800, .code_at_start = true, .window_start = 0x8000,
    .bank_base = 0, .bank_mask = 3, .bank_ports = {0x00, -1}, .chip_read = {{0x08, 0x0B}, {}},
    .chip_write = {0x08, 0x0B}, .status_or_port = -1, .ack_port = -1, .latch_ports = {0x04, -1},
    .stop_code = 1, .finish_cycles = 1000, .swap_adpcm_a = false, .memory_view = true, .constant_ack = true,
    .volume_option = nullptr};
// Holds addresses of the constant rows, which live as long as the program, so a driver may refer
// to its row at any time.
constexpr const VsBoardSpec* kSpecs[] = {&kFromanc2, &kFromanc4, &kInufuku};

}  // namespace

SS_BOARD_FACTORY_INDEXED(Fromanc2Driver, kTag, kSubtypes, kRecords, 0);

// The variant must be 0 to 2, as nothing checks it before it indexes kSpecs. The base is built
// first, which is why the row comes from the parameter and not from variant_.
Fromanc2Driver::Fromanc2Driver(int variant) : VsBoardOf(*kSpecs[variant]), variant_(variant) {}
