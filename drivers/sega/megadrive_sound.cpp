/*
 * Builds the Mega Drive's sound chips, handles the Z80's writes to them and to the bank register,
 * and unpacks cartridge images. MegaDriveBoard wraps the free functions: its constructor makes the
 * PSG and the filter, and StartSound hands these on to be started along with a new YM2612. While
 * the game runs, a Z80 write goes through WriteZ80Io to a chip or into the bank latch, and a
 * completed page number moves the window at 0x8000. The window shows only the 0xFF page until
 * SetBankImage has named an image.
 */
#include "drivers/sega/megadrive_sound.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "core/settings.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/chips/lowpass.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"

namespace {
constexpr int kMaxFilterOrder = 16;
}  // namespace

const ssDriverOptionSlot kMegaDriveMixOptions[4] = {
    {"opn_mix", kMegaDriveOpnMix, "YM2612 mixing level", {}},
    {"ssg_mix", kMegaDriveSsgMix, "SEGA PSG mixing level", {}},
    {"dac_mix", kMegaDriveDacMix, "DAC mixing level", {}},
    {"showfm3ex", 0, "Show FM3Extend track", {}},
};
const ssDriverOptionSlot kMegaDriveFilterOptions[2] = {
    {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)", {}},
    {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)", {}},
};

std::vector<ssDriverTypeRecord> ssMegaDriveRecords(const char* const* subtypes, size_t count,
                                                   const MegaDriveRecordTitle* titles, size_t title_count,
                                                   std::vector<ssDriverOptionSlot> (*options)(const char* subtype),
                                                   std::vector<std::string>& title_store) {
  title_store.reserve(title_store.size() + count);  // the records point into it
  std::vector<ssDriverTypeRecord> out;
  out.reserve(count + 1);  // a few KB each: built once, not copied as it grows
  for (size_t i = 0; i < count; ++i) {
    const char* subtype = subtypes[i];
    std::string title;
    // The first entry that matches with a title that isn't empty ends the search.
    for (size_t t = 0; t < title_count && title.empty(); ++t)
      if (std::strcmp(titles[t].subtype, subtype) == 0) title = titles[t].title;
    // With no entry, a subtype "abc" becomes "ABC (Genesis)".
    if (title.empty()) {
      for (const char* c = subtype; *c; ++c) title += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      title += " (Genesis)";
    }
    title_store.push_back(title);
    ssDriverTypeRecord r;
    r.family = "megadrive";
    r.subtype = subtype;
    r.titles[0] = title_store.back().c_str();
    r.files[0] = {"code", "main memory", {}};
    const std::vector<ssDriverOptionSlot> slots = options(subtype);
    // Slots past kMaxOptions are dropped silently, so the last ones listed are the first to go.
    for (size_t k = 0; k < slots.size() && k < ssDriverTypeRecord::kMaxOptions; ++k) r.options[k] = slots[k];
    out.push_back(r);
  }
  out.push_back(ssDriverTypeRecord{});
  return out;
}

MegaDriveSoundSetup ssMegaDriveSoundOptions(ssIfDriverConfig* config, const MegaDriveSoundSetup& defaults) {
  MegaDriveSoundSetup setup = defaults;
  setup.opn_mix = ssBoardOptionOr(config, "opn_mix", defaults.opn_mix);
  setup.ssg_mix = ssBoardOptionOr(config, "ssg_mix", defaults.ssg_mix);
  setup.dac_mix = ssBoardOptionOr(config, "dac_mix", defaults.dac_mix);
  setup.showfm3ex = ssBoardOptionOr(config, "showfm3ex", defaults.showfm3ex);
  setup.engine = ssBoardOptionOr(config, "engine", defaults.engine);
  setup.lpf_order = ssBoardOptionOr(config, "pcm_lpf_order", defaults.lpf_order);
  setup.lpf_freq = ssBoardOptionOr(config, "pcm_lpf_freq", defaults.lpf_freq);
  return setup;
}

void ssMegaDriveStartSound(const MegaDriveSoundSetup& setup, ssYM2612*& fm, ssDAC*& dac, ssSN76496* psg,
                           ssLowPassFilter* filter) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  fm = ssYM2612::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2612::kYM2612, setup.engine, task.GetChipSettings(), setup.showfm3ex);
  // The clock is cut to a whole number: 53693175 / 7 gives 7670453 Hz here, while the PSG's
  // 53693175 / 15 is exactly 3579545 Hz.
  task.StartChip(fm, setup.opn_mix, static_cast<uint32_t>(setup.master / 7));
  // The engine may be the marker for the user's setting, so it is resolved before deciding whether
  // a separate DAC is needed.
  const int resolved = setup.engine == SS_ENGINE_SETTING ? settings.ym2612_type : setup.engine;
  if (resolved != SS_ENGINE_FMX) {
    const bool pan = setup.dac_pan;
    // The handler is set while dac is still null and captures it by reference, so it sees the
    // object made below. The caller's pointer variable must therefore outlive the handler.
    fm->SetDacWriteHandler([&dac, pan](int reg, int value) {
      if (reg == 0x2A)
        dac->WriteUnsigned8(value);
      else if (reg == 0x2B)
        dac->SetEnabled((value & 0x80) != 0);
      else if (reg == 0xB6 && pan)
        dac->SetPan(value);
    });
    dac = new ssDAC();
    dac->Init();
    dac->SetVolume(0, 0, setup.dac_mix);
    task.AddChip(dac);
  }

  task.StartChip(psg, setup.ssg_mix, static_cast<uint32_t>(setup.master / 15));

  // On the fmx engine dac is never assigned here, so this test relies on the caller passing it in
  // as null.
  if (dac) {
    // An order of 20 is cut to 16; zero or a negative order or frequency leaves the filter without
    // Init.
    const int order = std::min(setup.lpf_order, kMaxFilterOrder);
    if (order > 0 && setup.lpf_freq > 0)
      filter->Init(dac->GetOutputFormat(0), settings.effective_sampling_rate(), order, setup.lpf_freq);
    task.AddFilterChip(dac);
  }

  // Port 0 takes the register number and port 1 its value, so the order of the two writes matters.
  fm->Write(0, 0x29);
  fm->Write(1, 0x83);
}

// Bits gather from the lowest up: writes of 1, 0, 1 and then six zeros give page 5 on the ninth
// write, which is offset 0x28000. The latch clears itself there, so the next write begins a new
// number.
bool MegaDriveBankLatch::Shift(uint32_t value, uint32_t& bank) {
  acc |= (value & 1u) << bits;
  if (++bits <= 8) return false;
  bank = acc;
  Clear();
  return true;
}

bool ssMegaDriveZ80Write(uint32_t address, uint8_t value, ssYM2612* fm, ssSN76496* psg, MegaDriveBankLatch& latch,
                         uint32_t& bank) {
  if (address >= 0x4000 && address <= 0x4003) {
    if (fm) fm->Write(static_cast<int>(address & 3), value);
  } else if (address == 0x6000) {
    return latch.Shift(value, bank);
  } else if (address == 0x7F11) {
    psg->Write(value);
  }
  return false;
}

void ssMegaDrivePlaceImage(const uint8_t* buffer, size_t size, uint8_t* dest, size_t dest_size) {
  constexpr size_t kHeader = 0x200;
  constexpr size_t kBlock = 0x4000;
  constexpr size_t kHalf = 0x2000;
  // The size test comes first so that byte 10 is never read past a shorter buffer.
  if (size > 10 && buffer[8] == 0xAA && buffer[9] == 0xBB && buffer[10] == 0x06) {
    const size_t blocks = buffer[0];
    for (size_t b = 0; b < blocks; ++b) {
      const size_t from = kHeader + b * kBlock;
      const size_t to = b * kBlock;
      // Ends at the first block that doesn't fit, as every later one would reach further still.
      if (from + kBlock > size || to + kBlock > dest_size) break;
      for (size_t i = 0; i < kHalf; ++i) {
        // Block 0 takes dest[0] from buffer[0x2200] and dest[1] from buffer[0x200], so the even
        // bytes come from the second half.
        dest[to + 2 * i] = buffer[from + kHalf + i];
        dest[to + 2 * i + 1] = buffer[from + i];
      }
    }
    return;
  }
  std::memcpy(dest, buffer, std::min(size, dest_size));
}

bool ssMegaDriveLoadImage(ssSoundDriver& driver, ssIfDriverConfig* config, uint8_t* dest, size_t dest_size) {
  constexpr size_t kHeader = 0x200;
  const size_t load_size = dest_size + kHeader;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[load_size]());
  const ssBoardRegion region{"code", buffer.get(), load_size, false};
  if (!ssBoardLoadRegions(driver, config, &region, 1, ssBoardErrorStyle::kStrict)) return false;
  // The size passed is the whole buffer's, not the number of bytes loaded.
  ssMegaDrivePlaceImage(buffer.get(), load_size, dest, dest_size);
  return true;
}

MegaDriveBoard::MegaDriveBoard(int64_t bank_offset, int z80_slot)
    : ssBoardDriver(0.0), open_bus_(new uint8_t[kBankSize]), bank_offset_(bank_offset), z80_slot_(z80_slot) {
  std::memset(open_bus_.get(), 0xFF, kBankSize);
  psg_ = Own(new ssSN76496(ssSN76496::kSegaPsgMegaDrive));
  filter_ = Own(new ssLowPassFilter());
}

void MegaDriveBoard::StartSound(ssIfDriverConfig* config, double master, bool dac_pan) {
  MegaDriveSoundSetup defaults;
  defaults.master = master;
  defaults.engine = SS_ENGINE_FMX;
  defaults.opn_mix = kMegaDriveOpnMix;
  defaults.dac_mix = kMegaDriveDacMix;
  defaults.ssg_mix = kMegaDriveSsgMix;
  defaults.dac_pan = dac_pan;
  // The members themselves are passed, because the FM's DAC handler goes on reading dac_ through
  // its reference.
  ssMegaDriveStartSound(ssMegaDriveSoundOptions(config, defaults), fm_, dac_, psg_, filter_);
  Own(fm_);
  Own(dac_);
}

void MegaDriveBoard::MapBankWindow(uint64_t offset) {
  const int slot = cpumem_current_cpu();
  cpumem_select_cpu(z80_slot_);
  // The whole 32 KB must fit: in an image of 0x800000 bytes, page 255 ends exactly at the limit
  // and is shown, while page 256 gets the 0xFF page.
  if (offset + kBankSize <= bank_image_size_) {
    cpumem_map_read(0x8000, 0xFFFF, bank_image_ + offset);
    bank_offset_ = static_cast<int64_t>(offset);
  } else {
    cpumem_map_read(0x8000, 0xFFFF, open_bus_.get());
    bank_offset_ = -1;
  }
  cpumem_select_cpu(slot);
}

void MegaDriveBoard::WriteZ80Io(uint32_t address, uint8_t value) {
  uint32_t bank = 0;
  if (ssMegaDriveZ80Write(address, value, fm_, psg_, bank_latch_, bank)) MapBankWindow(uint64_t{bank} * kBankSize);
}

void MegaDriveBoard::FilterOutput(int group, void** outputs, unsigned frames) {
  if (group == 0 && filter_) filter_->Apply(outputs, frames);
}
