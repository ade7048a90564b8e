/*
 * Asks the sound task singleton's settings anew on every call.
 */
#include "classic/sound/output_rate.h"

#include "core/sound_task.h"

int32_t classic_output_rate() {
  return ssSoundTask::GetInstance().GetSettings().effective_sampling_rate();
}
