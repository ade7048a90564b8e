/*
 * Carries a board driver's processor from StartCpu through each Update to the destructor, which
 * also frees the owned chips and timers.
 */
#include "drivers/base/board_sound_driver.h"

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"

ssBoardDriver::~ssBoardDriver() {
  // False when Open failed before StartCpu, so a processor never started is not exited.
  if (opened_) cpu_.Exit();
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) it->destroy(it->object);
  if (forget_) forget_();
}

void ssBoardDriver::StartCpu() {
  cpumem_finish_map();
  cpu_.Reset();
  opened_ = true;
}

void ssBoardDriver::Update(double step_seconds, double) {
  // At 4 MHz a 1/60 s step is 66666.67 cycles; RunForExact carries the .67 over, RunFor drops it.
  if (exact_slices_)
    cpu_.RunForExact(step_seconds, cpu_clock_);
  else
    cpu_.RunFor(step_seconds, cpu_clock_);
}

void ssBoardDescribe(ssDriverInfo* info, const std::string& title, int32_t cpu_a, int32_t cpu_b,
                     const std::string& chip_a, const std::string& chip_b, const std::string& chip_c) {
  if (!info) return;
  info->SetTitle(title);
  info->SetCpus(cpu_a, cpu_b);
  info->SetChipNames(chip_a, chip_b, chip_c);
}

ssTimer* ssBoardDriver::OwnTimer(int id, double period) {
  ssTimer* timer = Own(new ssTimer(id));
  ssBoardArmTimer(*timer, period);
  return timer;
}
