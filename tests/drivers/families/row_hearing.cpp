#include "tests/drivers/families/row_hearing.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"
#include "titles/titlelist_reader.h"

namespace tonetable {

namespace {

// A chip carries a tone when its own output's AC level, from the tone's
// start on, is above this (in the 16-bit units the mixer adds) and its
// strongest component in the tone's band is the tone.
constexpr double kChipFloor = 8.0;

// One frame of one chip output as a number: mono as it is, stereo as the
// sum of its sides.
double FrameValue(const int16_t* data, uint16_t format, unsigned upf, unsigned frame) {
  const int16_t* at16 = data + static_cast<size_t>(frame) * upf;
  int32_t at32[2];
  switch (format) {
    case SS_OUTPUT_STEREO16:
    case SS_OUTPUT_STEREO16_MATRIX: return double(at16[0]) + double(at16[1]);
    case SS_OUTPUT_MONO16:
    case SS_OUTPUT_MONO16_LEFT:
    case SS_OUTPUT_MONO16_RIGHT:
    case SS_OUTPUT_MONO16_SPLIT: return at16[0];
    case SS_OUTPUT_STEREO32:
    case SS_OUTPUT_STEREO32_MATRIX:
      std::memcpy(at32, at16, sizeof at32);
      return double(at32[0]) + double(at32[1]);
    case SS_OUTPUT_MONO32:
    case SS_OUTPUT_MONO32_LEFT:
    case SS_OUTPUT_MONO32_RIGHT: std::memcpy(at32, at16, sizeof(int32_t)); return at32[0];
    default: return 0;
  }
}

}  // namespace

std::string ChipLabel(ssSoundChip& chip) {
  std::string name = chip.GetName();
  if (!name.empty()) return name;
  int status = 0;
  char* text = abi::__cxa_demangle(typeid(chip).name(), nullptr, nullptr, &status);
  name = "[" + std::string(status == 0 && text ? text : typeid(chip).name()) + "]";
  std::free(text);
  return name;
}

std::vector<boardtest::ToneCheck> Tones(const Row& row) {
  std::vector<boardtest::ToneCheck> tones{row.tone};
  tones.insert(tones.end(), row.also.begin(), row.also.end());
  return tones;
}

Hearing HearRow(const Row& row, const std::string& folder) {
  Hearing out;
  boardtest::CatalogueTitle t = row.fixture();
  t.family = row.family;
  t.type = row.type;
  t.archive = "hear_" + RowName(row);
  for (char& c : t.archive)
    if (c == '/' || c == ' ') c = '_';
  if (!mirl_test::WriteZip(folder + "/" + t.archive + ".zip", t.members)) {
    out.error = "the archive could not be written";
    return out;
  }
  for (const auto& [name, members] : t.extra_archives)
    if (!mirl_test::WriteZip(folder + "/" + name + ".zip", members)) {
      out.error = "archive " + name + " could not be written";
      return out;
    }
  ssConfigList entries;
  ssTitleListContext context;
  context.archive_exists = [](const std::string&) { return true; };
  context.show_warning = [](const std::string&) {};
  titlelist_parse_memory(boardtest::CatalogueTitleList(t), "hearing.xml", entries, context);
  auto* entry = entries.size() == 1 ? dynamic_cast<ssDriverConfig*>(entries[0].get()) : nullptr;
  if (!entry) {
    out.error = "the title list did not parse";
    return out;
  }
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool opened = task.OpenDriver(entry);
  ssSoundDriver* driver = task.GetDriver();
  if (!opened || !driver) {
    out.error = driver ? driver->GetErrorText() : "no driver";
    task.OpenDriver(nullptr);
    return out;
  }
  task.FinishDeferredStart();
  // The player sends the code once the title has played for a moment (the
  // screen takes keys again): a board whose program is still starting up
  // when the code comes would miss it.
  for (int n = 0; n < 4; ++n) {
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    task.Generate(1024);
  }
  {
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    if (!driver->PlayLocked(t.code)) {
      out.error = "code not played: " + driver->GetErrorText();
      task.OpenDriver(nullptr);
      return out;
    }
  }
  const std::vector<boardtest::ToneCheck> tones = Tones(row);
  const double rate = task.GetSettings().effective_sampling_rate();
  size_t frames = 0;
  for (const boardtest::ToneCheck& c : tones)
    frames = std::max(frames, static_cast<size_t>(c.skip * rate) + c.fft);
  // The sound may start late (a board that boots first): room for a second.
  frames += static_cast<size_t>(rate);
  // The mix's sides (the left's length counts the frames made).
  std::vector<double> mix, mix_right;
  // Each chip's output, by its place in the mixer (two of one kind may
  // sound different tones).
  std::vector<std::pair<std::string, std::vector<double>>> by_chip;
  constexpr unsigned kBlock = 1024;
  while (mix.size() < frames) {
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    task.Generate(kBlock);
    const int32_t* sum = task.GetMixBuffer();
    for (unsigned i = 0; i < kBlock; ++i) {
      mix.push_back(sum[2 * i]);
      mix_right.push_back(sum[2 * i + 1]);
    }
    for (size_t n = 0; n < task.GetMixerEntryCount(); ++n) {
      const ssSoundTask::MixerEntry* e = task.GetMixerEntry(n);
      if (by_chip.size() <= n) by_chip.push_back({ChipLabel(*e->chip), {}});
      std::vector<double>& signal = by_chip[n].second;
      const size_t base = mix.size() - kBlock;
      signal.resize(mix.size(), 0.0);
      for (int o = 0; o < e->output_count; ++o) {
        const uint16_t format = e->chip->GetOutputFormat(o);
        const unsigned upf = ssOutputUnitsPerFrame(format);
        if (e->buffer[o].size() < static_cast<size_t>(kBlock) * upf) continue;
        for (unsigned i = 0; i < kBlock; ++i)
          signal[base + i] += FrameValue(e->buffer[o].data(), format, upf, i);
      }
    }
  }
  if (const char* dbg = std::getenv("MIRL_HEAR_DEBUG"); dbg && dbg[0] == '2') {
    for (size_t n = 0; n < task.GetMixerEntryCount(); ++n) {
      const ssSoundTask::MixerEntry* e = task.GetMixerEntry(n);
      uint8_t dump[256] = {};
      const int got = e->chip->DumpRegisters(dump, 256, 0);
      std::printf("DUMP %s %s (%d):", RowName(row).c_str(), ChipLabel(*e->chip).c_str(), got);
      for (int i = 0; i < got && i < 256; ++i) std::printf("%s%02X", i % 32 ? " " : "\n  ", dump[i]);
      std::printf("\n");
    }
  }
  task.OpenDriver(nullptr);
  // The onset of the mix's side a tone is on, as the catalogue check takes
  // it (in the 32-bit sum, 256 to a 16-bit unit).
  const auto onset_of = [](const std::vector<double>& side) {
    size_t onset = 0;
    while (onset < side.size() && std::abs(side[onset] - side[0]) <= 256.0) ++onset;
    return onset == side.size() ? 0 : onset;
  };
  const size_t onset_left = onset_of(mix), onset_right = onset_of(mix_right);
  for (const boardtest::ToneCheck& c : tones) {
    std::set<std::string>& heard = out.chips.emplace_back();
    const size_t onset = c.channel == boardtest::Channel::kRight ? onset_right : onset_left;
    const size_t first = onset + static_cast<size_t>(c.skip * rate);
    for (const auto& [name, signal] : by_chip) {
      if (first + c.fft / 2 > signal.size()) continue;
      const std::vector<double> part(signal.begin() + static_cast<std::ptrdiff_t>(first),
                                     signal.begin() + static_cast<std::ptrdiff_t>(std::min(signal.size(), first + c.fft)));
      const double hz = sigtest::PeakFrequency(part, rate, c.fft, c.lo_hz, c.hi_hz);
      if (std::getenv("MIRL_HEAR_DEBUG"))
        std::printf("HEAR %s %s rms %g peak %g (want %g)\n", RowName(row).c_str(), name.c_str(), sigtest::AcRms(part),
                    hz, c.hz);
      if (sigtest::AcRms(part) <= kChipFloor) continue;
      if (std::abs(hz - c.hz) <= c.hz * c.error) heard.insert(name);
    }
  }
  return out;
}

}  // namespace tonetable
