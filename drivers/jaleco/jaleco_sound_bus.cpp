/*
 * Supplies the loading, mapping and chip access that several 68000 boards have in common, without
 * keeping state of its own. A driver passes in its buffers, handlers and chips: LoadImages fills
 * the ROM arrays, MapBoard lays them on the bus, and StartChips sets up the chips over the same
 * sample ROMs. While the program runs, the driver's own bus handlers pass writes to WriteChip8 or
 * WriteChip16, whose result tells them whether a chip took the access.
 */
#include "drivers/jaleco/jaleco_sound_bus.h"

#include <iterator>
#include <vector>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace jaleco {

bool LoadImages(ssSoundDriver& driver, ssIfDriverConfig* config, uint8_t* code, size_t half, uint8_t* pcm1,
                uint8_t* pcm2) {
  // The clamp keeps both halves within the program: 2 x 0x20000 is exactly kCodeSize.
  if (half > kCodeSize / 2) half = kCodeSize / 2;
  std::vector<uint8_t> staging(2 * half);
  ssBoardRegion regions[] = {
      {"code", staging.data(), staging.size(), false},
      {"pcm1", pcm1, kPcmSize, false},
      {"pcm2", pcm2, kPcmSize, false},
  };
  regions[0].item_limit = half;  // an even-half item never runs into the odd half
  // data() of an empty vector need not be null, so the pointer is cleared explicitly.
  if (half == 0) regions[0].base = nullptr;  // nothing to load the program into
  if (!ssBoardLoadRegions(driver, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The 68000 is big-endian, with the high byte of a word at the even address. With `half` at
  // 0x10000, staging[0] becomes code[0] and staging[0x10000] becomes code[1].
  ssBoardInterleaveHalves(code, kCodeSize, staging.data(), staging.size(), half);
  return true;
}

void MapBoard(const uint8_t* code, uint32_t code_end, const IoHandlers& io, uint8_t* work) {
  cpumem_set_bus24_be();
  cpumem_map_rom(0x00000, code_end, code);
  // Null read handlers are skipped, but the write handlers are installed without a test, so a
  // board has to supply both.
  if (io.read8) cpumem_install_read8(0x40000, 0xCFFFF, io.read8);
  if (io.read16) cpumem_install_read16(0x40000, 0xCFFFF, io.read16);
  cpumem_install_write8(0x40000, 0xCFFFF, io.write8);
  cpumem_install_write16(0x40000, 0xCFFFF, io.write16);
  cpumem_map_code_ram(0xE0000, 0xFFFFF, work);
}

void StartChips(const Chips& chips, ssSoundDriver* driver, int release_id, ssIfDriverConfig* config,
                const uint8_t* pcm1, const uint8_t* pcm2) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int setting = task.GetSettings().romeo_ym2151_gain_fm;
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  // The title's option wins over the global setting, which is only the fallback.
  const int gain = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", setting);

  chips.opm->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  chips.opm->SetIrqTarget(driver, release_id);
  chips.opm->SetVolume(0, 0, opm_mix);
  chips.opm->SetRealChipFmGain(gain);
  task.AddChip(chips.opm);
  const uint8_t* roms[2] = {pcm1, pcm2};
  for (int n = 0; n < 2; ++n) {
    task.StartChip(chips.oki[n], pcm_mix, kOkiRate, roms[n], kPcmSize);
  }
}

namespace {

// Register select or data: address bit 1.
int Port(uint32_t address) { return static_cast<int>((address >> 1) & 1); }

// Matches even and odd addresses alike; WriteChip16 filters out the odd ones itself.
ssMSM6295* OkiAt(const Chips& chips, uint32_t a) {
  if (a >= 0xA0000 && a <= 0xA0003) return chips.oki[0];
  if (a >= 0xC0000 && a <= 0xC0003) return chips.oki[1];
  return nullptr;
}

}  // namespace

// The YM2151 answers only at odd byte addresses, the low half of each bus word, while an MSM6295
// takes either byte. Address 0x80003 gives port 1 and 0x80001 port 0.
bool WriteChip8(const Chips& chips, uint32_t address, uint32_t value) {
  const uint32_t a = address & 0xFFFFFF;
  if (a == 0x80001 || a == 0x80003) {
    chips.opm->Write(Port(a), static_cast<int>(value & 0xFF));
    return true;
  }
  if (ssMSM6295* oki = OkiAt(chips, a)) {
    oki->Write(Port(a), static_cast<uint8_t>(value));
    return true;
  }
  return false;
}

bool WriteChip16(const Chips& chips, uint32_t address, uint32_t value) {
  const uint32_t a = address & 0xFFFFFF;
  if (a == 0x80000 || a == 0x80002) {
    // The chip gets the low byte of the word: 0x1234 written to 0x80002 sends 0x34 to port 1.
    chips.opm->Write(Port(a), static_cast<int>(value & 0xFF));
    return true;
  }
  if ((a & 1) == 0)
    if (ssMSM6295* oki = OkiAt(chips, a)) {
      oki->Write(Port(a), static_cast<uint8_t>(value));
      return true;
    }
  return false;
}

uint32_t ReadOpmStatus(const Chips& chips) { return chips.opm->Read(1); }

}  // namespace jaleco
