/*
 * Free functions with no state of their own: the caller keeps the chip, the log and the mailbox
 * and passes them in. A board maps its bus, starts the chip and may open a log; from then on a Z80
 * write goes to the chip first and then, if there is a log, to that as the same port and byte.
 */
#include "drivers/taito/taito_opm.h"

#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

void TaitoMapOpmBoard(const uint8_t* program, uint8_t* ram, uint32_t (*opm_read)(uint32_t),
                      void (*opm_write)(uint32_t, uint32_t)) {
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x3FFF, program);
  cpumem_map_ram(0x8000, 0x8FFF, ram);
  cpumem_install_read(0x9000, 0x9001, opm_read);
  cpumem_install_write(0x9000, 0x9001, opm_write);
}

void TaitoOpmStart(ssYM2151* opm, ssSoundDriver* driver, ssIfDriverConfig* config, uint32_t clock) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int setting = task.GetSettings().romeo_ym2151_gain_fm;
  const int gain = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", setting);
  opm->Init(clock, task.GetSettings().effective_sampling_rate());
  opm->SetIrqTarget(driver, kBoardFmIrqRelease);
  opm->SetRealChipFmGain(gain);
  task.AddChip(opm);
}

S98Writer* TaitoOpenLog(ssIfDriverConfig* config, int tick_id, const TaitoLogDevice* devices, size_t count) {
  if (!ssSoundTask::GetInstance().GetSettings().s98enable) return nullptr;
  auto* log = new S98Writer(tick_id, 10, 1000);
  for (size_t i = 0; i < count; ++i) log->AddDevice(devices[i].type, static_cast<int32_t>(devices[i].clock), 0, 0);
  // A config that is not an ssDriverConfig gives null here, and the log is then opened under the
  // plain name "taito".
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  log->Open(entry ? entry->archive : std::string("taito"));
  return log;
}

S98Writer* TaitoOpmOpenLog(ssIfDriverConfig* config, uint32_t clock) {
  const TaitoLogDevice opm = {S98Writer::kYM2151, clock};
  return TaitoOpenLog(config, kTaitoS98TickId, &opm, 1);
}

void TaitoOpmWrite(ssYM2151* opm, S98Writer* log, uint32_t address, uint32_t value) {
  const int port = static_cast<int>(address & 1);
  const int data = static_cast<int>(value & 0xFF);
  opm->Write(port, data);
  // Device 0 is the first one added to the log, so a board with several chips must list its YM2151
  // first. Address 0x9001 gives port 1, and a value of 0x1C7 is logged as 0xC7.
  if (log) log->Write(0, port, data);
}

void TaitoArrivalNmi(TaitoSoundComm& comm, ssBoardCpu& cpu) {
  if (comm.TakeArrival()) cpu.PulseLine(CPU_INPUT_LINE_NMI);
}
