/*
 * Starts a YM2151 for a board, opens an optional register log and sends bus writes to both, so
 * that the log follows what the chip receives.
 */
#include "drivers/namco/namco_opm.h"

#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

void NamcoOpmStart(ssYM2151* opm, ssSoundDriver* driver, ssIfDriverConfig* config, int irq_release_id,
                   int level, uint32_t clock) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int setting = task.GetSettings().romeo_ym2151_gain_fm;
  // The title's own option wins over the global setting.
  const int gain = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", setting);
  opm->Init(clock, task.GetSettings().effective_sampling_rate());
  if (irq_release_id >= 0) opm->SetIrqTarget(driver, irq_release_id);
  opm->SetVolume(0, 0, level);
  opm->SetRealChipFmGain(gain);
  task.AddChip(opm);
}

S98Writer* NamcoOpmOpenLog(ssIfDriverConfig* config, int tick_id, uint32_t clock) {
  if (!ssSoundTask::GetInstance().GetSettings().s98enable) return nullptr;
  auto* log = new S98Writer(tick_id, 10, 1000);
  log->AddDevice(S98Writer::kYM2151, static_cast<int32_t>(clock), 0, 0);
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  // A config that is not an ssDriverConfig has no archive list, so the log is opened as "namco".
  log->Open(entry ? entry->archive : std::string("namco"));
  return log;
}

void NamcoOpmWrite(ssYM2151* opm, S98Writer* log, uint32_t address, uint32_t value) {
  // On the YM2151, port 0 selects a register and port 1 carries its data.
  const int port = static_cast<int>(address & 1);
  const int data = static_cast<int>(value & 0xFF);
  opm->Write(port, data);
  if (log) log->Write(0, port, data);
}
