/*
 * Sets up a YM2151 from the title's options and the global settings, and sends chip writes on to
 * an optional S98 log.
 */
#include "drivers/sega/sega_opm.h"

#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {
constexpr int kS98TickId = 4;
}  // namespace

void SegaOpmStart(ssYM2151* opm, ssIfDriverConfig* config, int default_mix) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int setting = task.GetSettings().romeo_ym2151_gain_fm;
  const int mix = ssBoardOptionOr(config, "opm_mix", default_mix);
  // The title's option wins over the global setting, which is only the fallback.
  const int gain = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", setting);
  opm->Init(kSegaOpmClock, task.GetSettings().effective_sampling_rate());
  opm->SetVolume(0, 0, mix);
  opm->SetRealChipFmGain(gain);
  task.AddChip(opm);
}

std::unique_ptr<S98Writer> SegaOpmOpenLog(ssIfDriverConfig* config, const char* fallback) {
  if (!ssSoundTask::GetInstance().GetSettings().s98enable) return nullptr;
  auto log = std::make_unique<S98Writer>(kS98TickId, 10, 1000);
  log->AddDevice(S98Writer::kYM2151, static_cast<int32_t>(kSegaOpmClock), 0, 0);
  // The cast gives null for a null config or one of another type, and the log then opens under the
  // fallback name.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  log->Open(entry ? entry->archive : std::string(fallback));
  return log;
}

// A null log is the normal state with logging off, so callers can pass it on untested.
void SegaOpmWrite(ssYM2151* opm, S98Writer* log, int port, uint8_t value) {
  opm->Write(port & 1, value);
  if (log) log->Write(0, port & 1, value);
}
