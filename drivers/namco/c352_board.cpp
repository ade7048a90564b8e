/*
 * Ties an MCU to the emulated timer service and a C352 to its sample memory. A board calls
 * StartMcu before Update can run slices, and AllocatePcm before StartC352, which hands the chip
 * the buffer and size set there.
 */
#include "drivers/namco/c352_board.h"

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/timer/emutimer.h"
#include "drivers/namco/c352_pcm.h"
#include "sound/chips/c352.h"
#include "titles/driver_config.h"

namespace {

constexpr double kTimerPeriod = 1.0 / 120.0;
constexpr double kTimeScale = 6.0;

int AcknowledgeNone(int) { return 0; }

}  // namespace

NamcoC352Board::NamcoC352Board(int variant, int clock, int timer_id)
    : ssBoardDriver(0.0), variant_(variant), clock_(clock), code_(new uint8_t[kCodeSize]()) {
  timer_ = OwnTimer(timer_id, kTimerPeriod);
}

// Frees the timers of the whole service, not just those of one board.
NamcoC352Board::~NamcoC352Board() { emutimer_free_all(); }

bool NamcoC352Board::AllocatePcm(ssIfDriverConfig* config, int default_size) {
  return NamcoAllocateC352Pcm(*this, config, default_size, pcm_, pcm_size_);
}

int32_t* NamcoC352Board::StartMcu(cpu_info_fn info) {
  // Fetched first because the timer service is given this pointer.
  int32_t* icount = cpu_get_info(info, CPU_INFO_CYCLE_COUNTER).icount;
  emutimer_init(clock_, icount, kTimeScale);
  cpu_.InitWithAck(info, &AcknowledgeNone);
  opened_ = true;
  return icount;
}

void NamcoC352Board::RunSlice(int cycles) {
  emutimer_begin_slice(cycles);
  // Time advances by the cycles Execute returns, not by the number requested.
  emutimer_advance(cpu_.Execute(cycles));
}

void NamcoC352Board::Update(double step_seconds, double) {
  RunSlice(static_cast<int>(clock_ * step_seconds));
}

void NamcoC352Board::StartC352(ssIfDriverConfig* config, uint32_t chip_clock) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  c352_ = Own(new ssC352());
  task.StartChip(c352_, pcm_mix, chip_clock, pcm_.get(), size_t(pcm_size_));
}
