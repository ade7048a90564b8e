// The driver panel's processor rows of the PC machines, through the player's
// own path: a DOS title chosen in the catalogue runs a .COM that counts in
// AX in an endless loop, and while it plays the panel's refreshes (the
// screen's, after every rendered slice) show the registers moving.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/sound_driver.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/support/headless_player.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"

namespace {

// STI, then sixteen INC AX and a JMP back to the first: the program never
// returns to the DOS, and its IP runs through 0x101-0x111 as AX counts.
constexpr uint16_t kLoopFirst = 0x101, kLoopLast = 0x111;
std::vector<uint8_t> LoopProgram() {
  std::vector<uint8_t> p = {0xFB};
  p.insert(p.end(), 16, 0x40);
  p.insert(p.end(), {0xEB, static_cast<uint8_t>(-18)});
  return p;
}

struct Rows {
  int ip, cs, ax;
};

// What the panel shows now: the values of its last refresh, taken under the
// driver's lock as the screen takes them.
std::vector<uint32_t> PanelValues(ssSoundTask& task) {
  std::vector<uint32_t> values(DRIVER_INFO_MAX_REGISTERS);
  ssSoundDriver* driver = task.GetDriver();
  if (!driver) return values;
  auto still = driver->LockGuard();
  task.GetDriverInfo()->GetRegisterValues(values.data());
  return values;
}

// The title written as a user writes it, the player started, and the
// title and its code chosen with the keys (as boardtest::PlayThroughCatalogue
// does); `watch` runs while the code plays.
struct Opened {
  bool opened = false;
  std::string error;
  std::string cpu_text;
};
Opened PlayAndWatch(const boardtest::CatalogueTitle& t, const std::function<void(mirl_test::HeadlessPlayer&)>& watch) {
  Opened out;
  mirl_test::UserSetup user;
  user.temp.mkdir("roms");
  EXPECT_TRUE(mirl_test::WriteZip(user.file("roms/" + t.archive + ".zip"), t.members));
  user.temp.write("mirl.xml", boardtest::CatalogueTitleList(t));
  user.Config("title_file", user.file("mirl.xml"))
      .Config("data_dir", user.file("roms"))
      .Skin(std::string(MIRL_FIXTURES_DIR) + "/../../skin/default");
  ssSoundTask::DestroyInstance();
  {
    mirl_test::HeadlessPlayer player(user.WriteIni());
    if (!player.started() || !player.WaitForTitles()) {
      out.error = "the title list was not shown";
      return out;
    }
    player.Key(SDLK_RETURN);  // "- all -"
    player.Key(SDLK_RETURN);  // the title
    out.opened = player.task().GetReadyDriver() != nullptr;
    if (!out.opened) {
      out.error = player.task().GetDriverErrorText();
      return out;
    }
    EXPECT_TRUE(player.RunUntil([&player] { return player.task().IsPlaying(); }));
    out.cpu_text = player.task().GetDriverInfo()->GetCpuText();
    player.Key(SDLK_RETURN);  // the code
    watch(player);
    player.Key(SDLK_p);
  }
  ssSoundTask::DestroyInstance();
  return out;
}

TEST(PcRegisterRows, TheProcessorOfEachDosMachineShowsItsRegistersWhileTheTitlePlays) {
  struct Case {
    const char* family;
    const char* type;
    const char* cpu;  // the panel's processor text
    Rows rows;
  };
  // The 80286 and V30-family rows put CS at 16 and IP at 24, the 80386
  // rows CS at 16 and EIP at 28; AX is the first row of all.
  const Case cases[] = {
      {"pc98dos", "opn", "80286", {24, 16, 0}},
      {"pc88vados", "opn", "uPD9002", {24, 16, 0}},
      {"pc9821dos", "opn", "80386", {28, 16, 0}},
      {"pcatdos", "adlib", "80386", {28, 16, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    std::set<uint32_t> ips, axes;
    uint32_t cs = 0;
    const Opened o = PlayAndWatch(
        {.family = c.family,
         .type = c.type,
         .archive = std::string(c.family) + "regs",
         .members = {{"LOOP.COM", LoopProgram()}},
         .roms = {{"file", "LOOP.COM", 0x1000}, {"shell", "loop", 0}},
         .code = 1},
        [&](mirl_test::HeadlessPlayer& player) {
          // Until the loop has been seen at two places with AX counting.
          EXPECT_TRUE(player.RunUntil([&] {
            const std::vector<uint32_t> v = PanelValues(player.task());
            const uint32_t ip = v[c.rows.ip];
            if (ip >= kLoopFirst && ip <= kLoopLast) {
              if (ips.empty()) cs = v[c.rows.cs];
              if (v[c.rows.cs] == cs) {
                ips.insert(ip);
                axes.insert(v[c.rows.ax] & 0xFFFF);
              }
            }
            return ips.size() >= 2 && axes.size() >= 2;
          })) << "instruction pointers seen in the loop: " << ips.size();
        });
    ASSERT_TRUE(o.opened) << o.error;
    EXPECT_EQ(o.cpu_text, c.cpu);
    EXPECT_GE(ips.size(), 2u);
    EXPECT_NE(cs, 0u) << "the program's segment";
  }
}

}  // namespace
