/*
 * Chooses one of three board descriptions by the configuration's tag and subtype and builds the
 * driver on it. The shared Video System base works from the chosen row; the code here adds the
 * choice itself and an option that replaces the row's stop code. Create tries the Video System
 * list first and the Tecmo list second, and the resulting variant number is both the index into
 * kSpecs and the value the driver reports.
 */
#include "drivers/videosystem/aerofgt_driver.h"

#include <iterator>

#include "drivers/base/driver_registry.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kVideoSystem = "videosystem";
constexpr const char* kTecmo = "tecmo";
// The position in this list becomes the variant number, so the order must match the Variant enum
// and kSpecs: "turbofrc" is 1 in all three.
constexpr const char* kVideoSystemSubtypes[] = {"aerofgt", "turbofrc"};
constexpr const char* kTecmoSubtypes[] = {"vgoalsoc"};

const ssDriverTypeRecord kRecords[] = {
    {kVideoSystem, "aerofgt", {"SONIC WINGS"}, VS_YM2610_REGIONS,
     {VS_YM2610_MIX_OPTIONS, {"stop", 1, "stop code"}}},
    {kVideoSystem, "turbofrc", {"Turbo Force,Karate Blazers..."}, VS_YM2610_REGIONS, {VS_YM2610_MIX_OPTIONS}},
    {kTecmo, "vgoalsoc", {"VGOAL SOCCER", "TECMO WORLD CUP '94"}, VS_YM2610_REGIONS, {VS_YM2610_MIX_OPTIONS}},
    {},
};

// Latch at 0x0C (acknowledged at 0x08), chip at 0x00-0x03 (also read at
// 0x18-0x1B), bank port 0x04.
constexpr VsBoardSpec kAerofgt = {
    .title = "AERO FIGHTERS", .cpu_clock = 5000000.0, .code_size = 0x40000, .adpcm_a_size = 0x100000,
    .adpcm_b_size = 0x40000, .map = VsMap::kRamAndWindow, .code_at_start = false, .window_start = 0x8000,
    .bank_base = 0, .bank_mask = 3, .bank_ports = {0x04, -1}, .chip_read = {{0x00, 0x03}, {0x18, 0x1B}},
    .chip_write = {0x00, 0x03}, .status_or_port = -1, .ack_port = 0x08, .latch_ports = {0x0C, -1},
    .stop_code = 1, .finish_cycles = 1000, .swap_adpcm_a = false, .memory_view = false, .constant_ack = false,
    .volume_option = nullptr};
// Latch and acknowledge share 0x14; the chip is written at 0x18-0x1B and
// port 0x00 reads its status while a write there selects the bank.
constexpr VsBoardSpec kTurbofrc = {
    .title = "TURBO FORCE", .cpu_clock = 5000000.0, .code_size = 0x40000, .adpcm_a_size = 0x100000,
    .adpcm_b_size = 0x80000, .map = VsMap::kRamAndWindow, .code_at_start = false, .window_start = 0x10000,
    .bank_base = 0x10000, .bank_mask = 3, .bank_ports = {0x00, -1}, .chip_read = {{0x00, 0x03}, {0x18, 0x1B}},
    .chip_write = {0x18, 0x1B}, .status_or_port = -1, .ack_port = 0x14, .latch_ports = {0x14, -1},
    .stop_code = 1, .finish_cycles = 1000, .swap_adpcm_a = false, .memory_view = false, .constant_ack = false,
    .volume_option = nullptr};
// As Aero Fighters with eight banks and 2 MB of ADPCM-A.
constexpr VsBoardSpec kVgoalsoc = {
    .title = "VGOAL SOCCER", .cpu_clock = 5000000.0, .code_size = 0x40000, .adpcm_a_size = 0x200000,
    .adpcm_b_size = 0x40000, .map = VsMap::kRamAndWindow, .code_at_start = false, .window_start = 0x8000,
    .bank_base = 0, .bank_mask = 7, .bank_ports = {0x04, -1}, .chip_read = {{0x00, 0x03}, {0x18, 0x1B}},
    .chip_write = {0x00, 0x03}, .status_or_port = -1, .ack_port = 0x08, .latch_ports = {0x0C, -1},
    .stop_code = 255, .finish_cycles = 1000, .swap_adpcm_a = false, .memory_view = false, .constant_ack = false,
    .volume_option = nullptr};
// Indexed by Variant. At this scope the names mean the rows above, not the enum values of the same
// names.
constexpr const VsBoardSpec* kSpecs[] = {&kAerofgt, &kTurbofrc, &kVgoalsoc};

}  // namespace

void AerofgtDriver::Register(ssDriverRegistry& registry) {
  // Both tags get the same factory and the same record table, so Create has to find out for itself
  // which tag a title came under.
  registry.Register(kTecmo, &AerofgtDriver::Create, kRecords);
  registry.Register(kVideoSystem, &AerofgtDriver::Create, kRecords);
}

ssSoundDriver* AerofgtDriver::Create(ssIfDriverConfig* config) {
  int variant = ssBoardMatchSubtype(config, kVideoSystem, kVideoSystemSubtypes, std::size(kVideoSystemSubtypes));
  // The Tecmo list has an index of its own, where "vgoalsoc" is 0, so a match is turned into
  // variant 2 instead of being used directly. Inside this member function kVgoalsoc is the class's
  // enum value, which hides the board row of that name.
  if (variant < 0 && ssBoardMatchSubtype(config, kTecmo, kTecmoSubtypes, std::size(kTecmoSubtypes)) == 0)
    variant = kVgoalsoc;
  if (variant < 0) return nullptr;
  // The constructor is private, so the object is made by a lambda written inside this member
  // function.
  return ssCreateDriverOnce(instance_, [&] { return new AerofgtDriver(variant); });
}

// The index is not checked here: variant must be 0 to 2, which Create ensures. The base is built
// before variant_ is set, so the row is picked with the parameter.
AerofgtDriver::AerofgtDriver(int variant) : VsBoardOf(*kSpecs[variant]), variant_(variant) {}

// The current stop code serves as the option's default, so a title without the option keeps its
// row's value, 1 or 255 on V Goal Soccer. A null configuration changes nothing.
void AerofgtDriver::ReadBoardOptions(ssIfDriverConfig* config) {
  // Every subtype takes the option, though only the Aero Fighters row
  // lists it.
  if (config) SetStopCode(config->GetOption("stop", GetStopCode()));
}
