/*
 * Builds the common Z80 frame of the Seibu sound boards: memory map, banked window, command
 * latches, FM interrupt and optional YM2151. A board loads code_, calls StartSeibuBoard with its
 * own handlers, then starts its chips. Commands enter through SendCommand and FM timers through
 * OnTimer; both change irq_ and then call UpdateLine, which drives the one interrupt line.
 */
#include "drivers/seibu/seibu_sound_board.h"

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"

void SeibuRegister(ssDriverRegistry& registry, const SeibuTagSubtypes* tags, size_t count, ssDriverFactory create,
                   const ssDriverTypeRecord* records) {
  for (size_t i = 0; i < count; ++i) registry.Register(tags[i].tag, create, records);
}

int SeibuMatchVariant(ssIfDriverConfig* config, const SeibuTagSubtypes* tags, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const SeibuTagSubtypes& t = tags[i];
    const int index = ssBoardMatchSubtype(config, t.tag, t.subtypes, t.count);
    if (index >= 0) return t.variants[index];
  }
  return -1;
}

template <class Irq>
void SeibuSoundBoard<Irq>::StartSeibuZ80(int (*acknowledge)(int), ReadHandler read, WriteHandler write,
                                         void (*port_write)(uint16_t, uint8_t)) {
  cpu_.Init(&z80_info, acknowledge);
  cpumem_set_bus16_be();
  // Opcodes come from fetch_, while operands and data come from code_; the two images match when
  // the board starts through StartSeibuBoard.
  cpumem_map_fetch(0x0000, 0x1FFF, fetch_.data());
  cpumem_map_arg(0x0000, 0x1FFF, code_.data());
  cpumem_map_read(0x0000, 0x1FFF, code_.data());
  cpumem_map_ram(0x2000, 0x27FF, io_.data() + 0x2000);
  cpumem_install_read(0x4000, 0x6FFF, read);
  cpumem_install_write(0x4000, 0x6FFF, write);
  cpumem_map_read(0x8000, 0xFFFF, code_.data() + 0x8000);
  cpumem_finish_map();
  if (port_write) cpumem_set_port_write(port_write);
  cpu_.Reset();
}

template <class Irq>
void SeibuSoundBoard<Irq>::StartSeibuBoard(int (*acknowledge)(int), ReadHandler read, WriteHandler write,
                                           void (*port_write)(uint16_t, uint8_t), const char* title,
                                           const char* chip_a, const char* chip_b) {
  // Filled before the map takes the image's pointer and before the processor is reset.
  fetch_ = code_;
  StartSeibuZ80(acknowledge, read, write, port_write);
  irq_.Clear();
  opened_ = true;
  ssBoardDescribe(ssSoundTask::GetInstance().GetDriverInfo(), title, driver_cpu::kZ80, driver_cpu::kNone, chip_a,
                  chip_b);
}

template <class Irq>
void SeibuSoundBoard<Irq>::MapWindow(size_t offset) {
  // All three views must move together, or the Z80 would execute one bank and read another. The
  // window spans 0x8000 bytes, so offset may not exceed 0x10000 in the 0x18000-byte image.
  cpumem_map_fetch(0x8000, 0xFFFF, fetch_.data() + offset);
  cpumem_map_arg(0x8000, 0xFFFF, code_.data() + offset);
  cpumem_map_read(0x8000, 0xFFFF, code_.data() + offset);
}

template <class Irq>
void SeibuSoundBoard<Irq>::StartOpm(int mix) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  opm_ = Own(ssYM2151::Create(kFmTimerA, kFmTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
  task.StartChip(opm_, mix, kFmClock);
  opm_->SetIrqTarget(this, kFmRelease);
}

template <class Irq>
void SeibuSoundBoard<Irq>::SendCommand(uint8_t latch0, uint8_t latch1) {
  // Both latches are written before the line goes up, so the program finds a complete pair. A
  // second command sent before the first is read replaces its bytes; nothing is queued.
  io_[kLatch0] = latch0;
  io_[kLatch1At] = latch1;
  irq_.RaiseCommand();
  UpdateLine();
}

template <class Irq>
uint32_t SeibuSoundBoard<Irq>::ReadLatchOrCode(uint32_t a) const {
  switch (a) {
    case kLatch0:
    case kLatch1At:
      return io_[a];
    case 0x4012:
    case 0x4013:
      return 0;
    default:
      return code_[a];
  }
}

template <class Irq>
void SeibuSoundBoard<Irq>::TickFmTimer(int id) {
  if (!opm_) return;
  if (id == kFmTimerA)
    opm_->OnTimerA();
  else
    opm_->OnTimerB();
}

template <class Irq>
void SeibuSoundBoard<Irq>::OnTimer(int id) {
  switch (id) {
    case kFmTimerA:
    case kFmTimerB:
      TickFmTimer(id);
      irq_.RaiseFm();
      UpdateLine();
      break;
    case kFmRelease:
      irq_.ReleaseFm();
      UpdateLine();
      break;
    default:
      break;
  }
}

// The template bodies are in this source file and the header declares these instantiations extern,
// so a new Irq type needs a line in both places.
template class SeibuSoundBoard<SeibuFlagIrq>;
template class SeibuSoundBoard<SeibuVectorIrq>;
