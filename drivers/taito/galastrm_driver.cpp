#include "drivers/taito/galastrm_driver.h"

#include <iterator>

#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kTag = "taito";
constexpr const char* kSubtypes[] = {"galastrm"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "galastrm",
        {"GALACTIC STORM"},
        {
            {"main0", "main cpu program code #0"},
            {"main1", "main cpu program code #1"},
            {"main2", "main cpu program code #2"},
            {"main3", "main cpu program code #3"},
            {"sub0", "sub cpu program code #0"},
            {"sub1", "sub cpu program code #1"},
            {"pcm", "PCM data for ES5505"},
            {"pcms", "SPLIT PCM data for ES5505"},
        },
        {{"es5505_mix", GalacticStormDriver::kMixDefault, "ES5505 mixing level"}},
    },
    {},
};

// The command loop at 0x40E: interrupts on, the game's flag at A5 - 4722h
// set; while the pending flag is 0 it ends the slice; code 0 calls 17D8h
// and 15B8h, codes 1-11 store code - 1 at A5 - 4720h and call 1D4Ch and
// 15B8h with D1 = 1, larger codes are dropped.
constexpr uint8_t kLoop[] = {
    0x02, 0x7C, 0xF0, 0xFF, 0x1B, 0x7C, 0x00, 0x01, 0xB8, 0xDE, 0x43, 0xF9, 0x00, 0x20, 0x70, 0x00, 0x4A, 0x51,
    0x66, 0x06, 0x42, 0x69, 0x0F, 0xF0, 0x60, 0xF0, 0x42, 0x51, 0x30, 0x29, 0x00, 0x02, 0x66, 0x0A, 0x4E, 0xB8,
    0x17, 0xD8, 0x4E, 0xB8, 0x15, 0xB8, 0x60, 0xDE, 0x53, 0x40, 0x0C, 0x40, 0x00, 0x0B, 0x64, 0xD6, 0x3B, 0x40,
    0xB8, 0xE0, 0x72, 0x01, 0x4E, 0xB8, 0x1D, 0x4C, 0x4E, 0xB8, 0x15, 0xB8, 0x60, 0xC6,
};
// The game's wait at 0x4420, entered with D1: 14h pushes D1, calls 1622h and
// idles 64 slices; another non-zero value idles for good; 0 returns to the
// caller's caller.
constexpr uint8_t kWait[] = {
    0x0C, 0x01, 0x00, 0x14, 0x66, 0x18, 0x2F, 0x01, 0x4E, 0xB8, 0x16, 0x22, 0x32, 0x3C, 0x00, 0x3F,
    0x42, 0x79, 0x00, 0x20, 0x7F, 0xF0, 0x51, 0xC9, 0xFF, 0xF8, 0x22, 0x1F, 0x4E, 0x75, 0x4A, 0x01,
    0x66, 0x04, 0x58, 0x8F, 0x4E, 0x75, 0x42, 0x79, 0x00, 0x20, 0x7F, 0xF0, 0x60, 0xFE,
};
constexpr TaitoPatch kPatches[] = {{0x40E, kLoop, sizeof(kLoop)}, {0x4420, kWait, sizeof(kWait)}};

}  // namespace

SS_BOARD_FACTORY(GalacticStormDriver, kTag, kSubtypes, kRecords);

bool GalacticStormDriver::Open(ssIfDriverConfig* config) {
  int mix = 0;
  if (!LoadHost(config, "GALACTIC STORM", true, &mix)) return false;
  MapHost();
  TaitoApplyPatches(main_.data(), main_.size(), kPatches, std::size(kPatches));
  StartHost(mix);
  return true;
}

void GalacticStormDriver::OnTimer(int id) {
  if (id == TaitoEnsoniqSound::kTimerId) sound_.RaiseTimerInterrupt();
  main_cpu_.Select();
}

bool GalacticStormDriver::Play(int code) {
  pending_ = 1;
  code_ = uint16_t(code & 0xFF);
  return true;
}

uint32_t GalacticStormDriver::RamRead16(uint32_t address) {
  if (!instance_) return 0xFFFF;
  const uint32_t a = address & 0xFFFFFF;
  if (a == kPendingAddress) return instance_->pending_;
  if (a == kCodeAddress) return instance_->code_;
  return instance_->RamWord(a);
}

void GalacticStormDriver::RamWrite16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  GalacticStormDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (a == kPendingAddress) {
    d.pending_ = uint16_t(value);
  } else if (a == kIdleAddress) {
    d.main_cpu_.EndSlice();
  } else {
    d.SetRamWord(a, value);
  }
}
