// Fuzz target for the CPS-1 board's start with title-list values: the input
// gives the archive's members (the demo sound program or bytes of its own),
// the ROM items (region, offset, CRC-32, member) and the option values
// (mixing levels, real-chip gain, filter frequencies, title gain). The
// driver is opened through the registry as the player opens a title, plays a
// code and renders two blocks; nothing may land outside a region and no
// level may overflow.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "tests/drivers/capcom/cps1_fixture.h"
#include "tests/fuzz/drivers/title_fuzz.h"
#include "titles/driver_config.h"

namespace {

const char* const kRegions[] = {"code", "pcm", "sample", ""};
const char* const kMembers[] = {"a.bin", "b.bin", "c.bin", "missing.bin"};
const char* const kOptions[] = {"opm_mix", "pcm_mix", "romeo_ym2151_gain_fm", "opm_lpf_freq", "pcm_lpf_freq", "total_mix"};

std::string archive_dir() {
  static const std::string dir = titlefuzz::MakeFolder("cps1");
  return dir;
}

int32_t option_value(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<int32_t>(-1024, 1024);
    case 1: return in.PickValueInArray({INT32_MIN, INT32_MAX, 0x800000, -0x800000, 0x10000});
    default: return in.ConsumeIntegral<int32_t>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    ssRegisterProgramDrivers();
    titlefuzz::UseFolder(archive_dir());
    return true;
  }();
  (void)registered;
  FuzzedDataProvider in(data, size);

  std::vector<cps1test::Member> members;
  const int member_count = in.ConsumeIntegralInRange<int>(0, 3);
  for (int m = 0; m < member_count; ++m) {
    cps1test::Member member{kMembers[m], {}};
    if (in.ConsumeBool()) {
      static const std::vector<uint8_t> program = cps1test::SoundProgram();
      member.data = program;
      member.data.resize(in.ConsumeIntegralInRange<size_t>(0, 0x50000));
    } else {
      member.data = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 0x50000));
    }
    members.push_back(std::move(member));
  }

  ssDriverConfig entry;
  entry.name = "fuzz";
  entry.driver = "capcom";
  entry.driverType = "cps1";
  entry.archive = "fuzz";
  const int rom_count = in.ConsumeIntegralInRange<int>(0, 6);
  for (int r = 0; r < rom_count; ++r) {
    ssRomEntry rom;
    rom.type = in.PickValueInArray(kRegions);
    rom.offset = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(0, 0x50000) : in.ConsumeIntegral<int32_t>();
    rom.crc32 = in.ConsumeBool() ? 0 : in.ConsumeIntegral<uint32_t>();
    rom.file = in.PickValueInArray(kMembers);
    entry.roms.push_back(rom);
  }
  for (const char* option : kOptions)
    if (in.ConsumeBool()) entry.SetOption(option, option_value(in));
  const int code = in.ConsumeIntegral<uint8_t>();

  if (!titlefuzz::PlaceArchive(archive_dir(), members)) return 0;

  ssSoundTask& task = ssSoundTask::GetInstance();
  const int total = entry.GetOption("total_mix", 256);
  const bool started = task.ChangeDriver(
      [&entry] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry, total);
  if (started && task.GetDriver()) {
    task.GetDriver()->Play(code);
    titlefuzz::RenderTwoBlocks(task);
  }
  task.ChangeDriver(nullptr, nullptr);
  return 0;
}
