// Fuzz target for the PC-8801 family's start with title-list values: the
// input picks a subtype of the "pc88", "pc80sr" or "mucom88" tag, gives the
// archive's members (the tests' Z80 programs and songs, or bytes of its
// own), the file items (region, offset, member, or the text of a "binary"
// item) and the option values (load addresses, sizes, counts, clock, views).
// The driver is opened through the registry as the player opens a title,
// plays a code, takes port writes as its program would and renders two
// blocks; nothing may land outside RAM or an area.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/pc88/ed2_driver.h"
#include "drivers/pc88/mucom88_driver.h"
#include "drivers/pc88/old_falcom_driver.h"
#include "drivers/pc88/pc88_family.h"
#include "drivers/pc88/pc88_driver.h"
#include "drivers/pc88/scheme_driver.h"
#include "tests/drivers/pc88/pc88_fixture.h"
#include "tests/fuzz/drivers/title_fuzz.h"
#include "titles/driver_config.h"

namespace {

struct Kind {
  const char* family;
  const char* subtype;
};
constexpr Kind kKinds[] = {
    {"pc88", "opna"},        {"pc88", "opn"},        {"pc80sr", "opn"},      {"pc88", "8801-10"},
    {"pc88", "8801-11"},     {"pc88", "hibiki"},     {"pc88", "romancia"},   {"pc88", "xanadu"},
    {"pc88", "xanadu2"},     {"pc88", "asteka2"},    {"mucom88", "scheme"},  {"mucom88", "yk-2disk"},
    {"mucom88", "generic"},  {"mucom88", "ys"},      {"mucom88", "ys2"},     {"mucom88", "ys3"},
    {"mucom88", "yk-2opn"},  {"mucom88", "ed2"},     {"mucom88", "sorcva"},
};
const char* const kRegions[] = {"code", "bgm", "voice", "adpcm", "prog", "binary", "other"};
const char* const kMembers[] = {"a.bin", "b.bin", "c.bin", "missing.bin"};
const char* const kOptions[] = {"init_pc",   "mdata_addr", "mdata_size", "mfile_size", "mdata_num", "vdata_addr",
                                "vdata_size", "vfile_size", "debug_mem",  "baseclock",  "use_vrtc",  "use_ssgpcm",
                                "wstimer",    "use_gvram",  "use_rtc",    "subtype",    "use_pcmx8"};

std::string archive_dir() {
  static const std::string dir = titlefuzz::MakeFolder("pc88");
  return dir;
}

int32_t option_value(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<int32_t>(-16, 0x11000);
    case 1: return in.PickValueInArray({INT32_MIN, INT32_MAX, 0xFFFF, 0x10000, -1, 0xFD00});
    default: return in.ConsumeIntegral<int32_t>();
  }
}

// Port writes as a program would make them, through the driver's handler.
void WritePorts(FuzzedDataProvider& in, void (*write)(uint16_t, uint8_t)) {
  const int n = in.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < n; ++i) write(in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    // The family as the program's table registers it.
    ssRegisterFamily_pc88(ssDriverRegistry::GetInstance());
    titlefuzz::UseFolder(archive_dir());
    return true;
  }();
  (void)registered;
  FuzzedDataProvider in(data, size);
  const Kind kind = in.PickValueInArray(kKinds);

  std::vector<mirl_test::Member> members;
  const int member_count = in.ConsumeIntegralInRange<int>(0, 3);
  for (int m = 0; m < member_count; ++m) {
    mirl_test::Member member{kMembers[m], {}};
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: {
        static const std::vector<uint8_t> program = pc88test::Pc88Program();
        member.data = program;
        break;
      }
      case 1: {
        static const std::vector<uint8_t> song = pc88test::ToneSong();
        member.data = song;
        break;
      }
      default: member.data = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 0x12000)); break;
    }
    members.push_back(std::move(member));
  }

  ssDriverConfig entry;
  entry.name = "fuzz";
  entry.driver = kind.family;
  entry.driverType = kind.subtype;
  entry.archive = "fuzz";
  const int rom_count = in.ConsumeIntegralInRange<int>(0, 6);
  for (int r = 0; r < rom_count; ++r) {
    ssRomEntry rom;
    rom.type = in.PickValueInArray(kRegions);
    rom.offset = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(0, 0x41000) : in.ConsumeIntegral<int32_t>();
    rom.file = rom.type == "binary" ? in.ConsumeRandomLengthString(64) : in.PickValueInArray(kMembers);
    entry.roms.push_back(rom);
  }
  for (const char* option : kOptions)
    if (in.ConsumeBool()) entry.SetOption(option, option_value(in));
  const int code = in.ConsumeIntegral<int32_t>();

  if (!titlefuzz::PlaceArchive(archive_dir(), members)) return 0;

  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool started =
      task.ChangeDriver([&entry] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry);
  if (started && task.GetDriver()) {
    ssSoundDriver* driver = task.GetDriver();
    driver->Play(code);
    {
      auto guard = driver->LockGuard();
      if (PC88Driver::Instance()) WritePorts(in, &PC88Driver::PortWrite);
      if (OldFalcomDriver::Instance()) WritePorts(in, &OldFalcomDriver::PortWrite);
      if (SchemeDriver::Instance()) WritePorts(in, &SchemeDriver::PortWrite);
      if (Mucom88Driver::Instance()) WritePorts(in, &Mucom88Driver::PortWrite);
      if (Ed2Driver::Instance()) WritePorts(in, &Ed2Driver::PortWrite);
    }
    titlefuzz::RenderTwoBlocks(task);
    driver->Stop();
  }
  task.ChangeDriver(nullptr, nullptr);
  return 0;
}
