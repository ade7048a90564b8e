// Every registered family listens: each one is played through the
// catalogue here (a title list naming a fixture archive built by the board
// tests' own builders, opened and played as the player does) and its tone
// held to 0.1 % of its register pitch above a level floor, or the exception
// table says where and how its tone is checked instead. A family added to
// the registry without either fails the coverage test.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drivers/base/driver_registry.h"
#include "drivers/families/driver_families.h"
#include "drivers/hotb/sshanghai_driver.h"
#include "drivers/midway/mcr_driver.h"
#include "drivers/suna/suna16_driver.h"
#include "drivers/yunsung/yunsun16_driver.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/hotb/sshanghai_fixture.h"
#include "tests/drivers/human/blazing_tornado_fixture.h"
#include "tests/drivers/kyugo/kyugo_fixture.h"
#include "tests/drivers/midway/mcr_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/suna/suna16_fixture.h"
#include "tests/drivers/yunsung/yunsun16_fixture.h"

namespace {

// One title of the table: the fixture as a title list gives it and the tone
// its code keys. A function, so that building the fixtures waits for the
// row that plays them.
struct Row {
  const char* name;
  std::function<boardtest::CatalogueTitle()> title;
  double hz;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"kyugo_repulse",
       [] {
         return boardtest::CatalogueTitle{.family = "kyugo", .type = "repulse", .archive = "repulse",
                                          .members = {{"prog.bin", kyugotest::RepulseProgram()}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = 0x10, .play_ms = 1000};
       },
       1536000.0 / (16 * kyugotest::kTonePeriod)},
      {"midway_mcr",
       [] {
         return boardtest::CatalogueTitle{
             .family = "midway", .type = "mcr", .archive = "mcr",
             .members = {{"prog.bin", mcrtest::McrProgram()},
                         {"prom.bin", std::vector<uint8_t>(McrDriver::kPromSize, 0)}},
             .roms = {{"code", "prog.bin", 0}, {"prom", "prom.bin", 0}}, .code = 0x10, .play_ms = 1000};
       },
       2000000.0 / (16 * mcrtest::kTonePeriod)},
      {"hotb_sshangha",
       [] {
         return boardtest::CatalogueTitle{
             .family = "hotb", .type = "sshangha", .archive = "sshangha",
             .members = {{"snd.bin", sshtest::Program()}, {"pcm.bin", boardtest::Pattern(0x100, 2)}},
             .roms = {{"code", "snd.bin", 0x4000}, {"pcm", "pcm.bin", 0x10}}, .code = 0x110, .play_ms = 1000};
       },
       boardtest::OpnToneHz(SshanghaiDriver::kOpnClock)},
      {"human_blzntrnd",
       [] {
         return boardtest::CatalogueTitle{
             .family = "human", .type = "blzntrnd", .archive = "blzntrnd",
             .members = {{"snd.bin", bttest::Program()}, {"a.bin", boardtest::Pattern(0x1000, 4)}},
             .roms = {{"code", "snd.bin", 0x300}, {"adpcma", "a.bin", 0x20}, {"adpcmb", "a.bin"}}, .code = 0x121,
             .play_ms = 1000};
       },
       neogeotest::FmHz()},
      {"suna_suna16",
       [] {
         return boardtest::CatalogueTitle{.family = "suna", .type = "suna16", .archive = "suna16",
                                          .members = {{"snd.bin", sunatest::Program(0xFC00, 0xF000)}},
                                          .roms = {{"code", "snd.bin"}}, .code = 0x110, .play_ms = 1000};
       },
       boardtest::OpmToneHz(SunA16Driver::kOpmClock)},
      {"yunsung_nmg5",
       [] {
         return boardtest::CatalogueTitle{.family = "yunsung", .type = "nmg5", .archive = "nmg5",
                                          .members = {{"prog.bin", yunsungtest::ToneProgram()}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = yunsungtest::kToneCode,
                                          .play_ms = 1000};
       },
       boardtest::OplToneHz(Yunsun16Driver::kOplClock)},
  };
  return rows;
}

// Where a family's tone is checked when it has no row here.
enum Why {
  kOwnCatalogueTest,  // its board tests play it through the catalogue (the file named)
  kRendersOnly,       // its board test renders it through the sound task and checks the tone there
  kSharedBoard,       // a tag of a board that the file named plays through the catalogue under another tag
};
struct Exception {
  const char* family;
  Why why;
  const char* test;  // below tests/drivers/
};
constexpr Exception kExceptions[] = {
    {"allumer", kSharedBoard, "seta/seta_x1_driver_test.cpp"},
    {"alpha", kOwnCatalogueTest, "alpha/alpha68k_kyros_test.cpp"},
    {"atari", kOwnCatalogueTest, "atari/jedi_driver_test.cpp"},
    {"athena", kOwnCatalogueTest, "seta/seta_x1_driver_test.cpp"},
    {"atlus", kOwnCatalogueTest, "atlus/blazeon_driver_test.cpp"},
    {"banpresto", kOwnCatalogueTest, "banpresto/airgallet_driver_test.cpp"},
    {"bootleg", kOwnCatalogueTest, "bootleg/masao_driver_test.cpp"},
    {"capcom", kOwnCatalogueTest, "capcom/capcom_opn2_driver_test.cpp"},
    {"casio", kOwnCatalogueTest, "casio/pv2000_driver_test.cpp"},
    {"cave", kOwnCatalogueTest, "cave/cave68k_driver_test.cpp"},
    {"dataeast", kOwnCatalogueTest, "dataeast/burgertime_driver_test.cpp"},
    {"deniam", kRendersOnly, "deniam/deniam16b_driver_test.cpp"},
    {"dooyong", kOwnCatalogueTest, "dooyong/dooyong_driver_test.cpp"},
    {"dynax", kOwnCatalogueTest, "dynax/dynax_opll_test.cpp"},
    {"easttechnology", kOwnCatalogueTest, "easttechnology/gigandes_driver_test.cpp"},
    {"eighting", kOwnCatalogueTest, "eighting/bbakraid_driver_test.cpp"},
    {"excellentsystem", kOwnCatalogueTest, "excellentsystem/aquarium_driver_test.cpp"},
    {"f2system", kOwnCatalogueTest, "f2system/crospang_driver_test.cpp"},
    {"face", kOwnCatalogueTest, "face/sandscorpion_driver_test.cpp"},
    {"fm7", kRendersOnly, "fm7/fm7_driver_test.cpp"},
    {"fm77av", kRendersOnly, "fm7/fm7_driver_test.cpp"},
    {"fuuki", kOwnCatalogueTest, "fuuki/fuuki_driver_test.cpp"},
    {"gb", kOwnCatalogueTest, "nintendo/nsf_headless_test.cpp"},
    {"hanafram", kOwnCatalogueTest, "toaplan/toaplan_m68k_test.cpp"},
    {"irem", kOwnCatalogueTest, "irem/irem_m72_test.cpp"},
    {"jaleco", kOwnCatalogueTest, "jaleco/jaleco_driver_test.cpp"},
    {"k1soft", kOwnCatalogueTest, "semicom/hyperpac_driver_test.cpp"},
    {"kaneko", kOwnCatalogueTest, "kaneko/airbuster_driver_test.cpp"},
    {"kiwako", kOwnCatalogueTest, "kiwako/mrjong_driver_test.cpp"},
    {"konami", kOwnCatalogueTest, "konami/ddribble_board_test.cpp"},
    {"maboroshi", kSharedBoard, "seta/seta_x1_driver_test.cpp"},
    {"marble", kOwnCatalogueTest, "banpresto/airgallet_driver_test.cpp"},
    {"megadrive", kOwnCatalogueTest, "sega/megadrive_m68k_test.cpp"},
    {"metro", kOwnCatalogueTest, "metro/metro7810_test.cpp"},
    {"mitchell", kOwnCatalogueTest, "mitchell/dblwings_driver_test.cpp"},
    {"msx", kOwnCatalogueTest, "msx/kss_driver_test.cpp"},
    {"mucom88", kOwnCatalogueTest, "pc88/pc88_player_test.cpp"},
    {"mucomfm", kRendersOnly, "fm7/fm7_driver_test.cpp"},
    {"namco", kOwnCatalogueTest, "namco/h8c352_driver_test.cpp"},
    {"neogeo", kOwnCatalogueTest, "snk/neogeo_driver_test.cpp"},
    {"nes", kOwnCatalogueTest, "nintendo/nsf_headless_test.cpp"},
    {"nichibutsu", kOwnCatalogueTest, "nichibutsu/cop01_driver_test.cpp"},
    {"nics", kOwnCatalogueTest, "nics/nics_driver_test.cpp"},
    {"nintendo", kOwnCatalogueTest, "nintendo/popeye_test.cpp"},
    {"nmk", kOwnCatalogueTest, "nmk/nmk004_driver_test.cpp"},
    {"orca", kOwnCatalogueTest, "orca/zodiack_driver_test.cpp"},
    {"pc80sr", kOwnCatalogueTest, "pc88/pc88_player_test.cpp"},
    {"pc88", kOwnCatalogueTest, "pc88/pc88_player_test.cpp"},
    {"pc88va", kOwnCatalogueTest, "pcmachines/pc88va_test.cpp"},
    {"pc88vados", kOwnCatalogueTest, "pcmachines/dos_players_test.cpp"},
    {"pc98", kOwnCatalogueTest, "pcmachines/pc98vx_test.cpp"},
    {"pc9821", kOwnCatalogueTest, "pcmachines/pc9821_test.cpp"},
    {"pc9821dos", kOwnCatalogueTest, "pcmachines/dos_players_test.cpp"},
    {"pc98dos", kOwnCatalogueTest, "pcmachines/dos_players_test.cpp"},
    {"pc98vx", kOwnCatalogueTest, "pcmachines/pc98vx_test.cpp"},
    {"pcat", kOwnCatalogueTest, "pcmachines/dos_players_test.cpp"},
    {"pcatdos", kOwnCatalogueTest, "pcmachines/dos_players_test.cpp"},
    {"pcengine", kOwnCatalogueTest, "pcengine/hes_driver_test.cpp"},
    {"psikyo", kOwnCatalogueTest, "psikyo/psikyo_driver_test.cpp"},
    {"raizing", kOwnCatalogueTest, "raizing/raizing_driver_test.cpp"},
    {"sanritsu", kOwnCatalogueTest, "sanritsu/jantotsu_test.cpp"},
    {"sega", kOwnCatalogueTest, "sega/pico_driver_test.cpp"},
    {"seibu", kOwnCatalogueTest, "seibu/raiden_driver_test.cpp"},
    {"semicom", kOwnCatalogueTest, "semicom/hyperpac_driver_test.cpp"},
    {"sesame", kOwnCatalogueTest, "sesame/vastar_driver_test.cpp"},
    {"seta", kOwnCatalogueTest, "seta/hanaawase_driver_test.cpp"},
    {"sigma", kOwnCatalogueTest, "sigma/akazukin_driver_test.cpp"},
    {"snes", kOwnCatalogueTest, "snes/spc_driver_test.cpp"},
    {"snk", kOwnCatalogueTest, "snk/ngp_driver_test.cpp"},
    {"success", kRendersOnly, "seibu/deadang_driver_test.cpp"},
    {"sunsoft", kOwnCatalogueTest, "sunsoft/sunsoft_test.cpp"},
    {"tad", kOwnCatalogueTest, "seibu/raiden_driver_test.cpp"},
    {"taito", kOwnCatalogueTest, "taito/rainbow_driver_test.cpp"},
    {"tatsumi", kOwnCatalogueTest, "tatsumi/tatsumi_boards_test.cpp"},
    {"technos", kOwnCatalogueTest, "technos/ddragon_driver_test.cpp"},
    {"technosoft", kRendersOnly, "technosoft/hyperduel_driver_test.cpp"},
    {"tecmo", kOwnCatalogueTest, "tecmo/tecmo_z80_test.cpp"},
    {"tehkan", kOwnCatalogueTest, "tehkan/tehkan_boards_test.cpp"},
    {"toaplan", kOwnCatalogueTest, "toaplan/toaplan_boards_test.cpp"},
    {"universal", kOwnCatalogueTest, "universal/universal_test.cpp"},
    {"upl", kOwnCatalogueTest, "upl/upl_psg_test.cpp"},
    {"videosystem", kOwnCatalogueTest, "videosystem/videosystem_opna_test.cpp"},
    {"visco", kSharedBoard, "seta/seta_x1_driver_test.cpp"},
    {"wintechno", kOwnCatalogueTest, "face/sandscorpion_driver_test.cpp"},
    {"woodplace", kOwnCatalogueTest, "dataeast/karnov_driver_test.cpp"},
    {"x1", kRendersOnly, "sharp/x1_driver_test.cpp"},
    {"x68k", kOwnCatalogueTest, "sharp/x68k_player_test.cpp"},
    {"yangcheng", kSharedBoard, "seta/seta_x1_driver_test.cpp"},
    {"yubis", kRendersOnly, "yubis/yubis_hexa_test.cpp"},
};

class FamilyTone : public ::testing::TestWithParam<Row> {};

TEST_P(FamilyTone, CodeFromTheCatalogueSoundsAtItsRegisterPitch) {
  ssRegisterProgramDrivers();
  const Row& row = GetParam();
  boardtest::ExpectCatalogueTone(row.title(), {.hz = row.hz, .skip = 0.2});
}

INSTANTIATE_TEST_SUITE_P(Table, FamilyTone, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(FamilyToneTable, EveryRegisteredFamilyHasARowOrAnException) {
  ssRegisterProgramDrivers();
  std::set<std::string> covered;
  for (const Row& r : Rows()) covered.insert(r.title().family);
  for (const Exception& e : kExceptions) {
    EXPECT_TRUE(covered.insert(e.family).second) << e.family << " has a row and an exception";
    EXPECT_TRUE(std::filesystem::exists(std::string(MIRL_FIXTURES_DIR) + "/../drivers/" + e.test))
        << e.family << ": " << e.test;
  }
  std::set<std::string> registered;
  for (const auto& [family, rows] : ssDriverRegistry::GetInstance().GetRecords()) {
    registered.insert(family);
    EXPECT_TRUE(covered.count(family)) << family << " has neither a row nor an exception";
  }
  for (const std::string& family : covered) EXPECT_TRUE(registered.count(family)) << family << " is not registered";
}

}  // namespace
