/*
 * Links a device's static records into the engine's lists and its tables into the bus, skipping a
 * null table or terminate operation.
 */
#include "players/nesgb/nsf_device.h"

void nsf_install_device(NsfDevice& device, NsfMemoryHandler* reads, NsfMemoryHandler* writes) {
  nsf_add_sound_handlers(device.sound);
  nsf_add_volume_handlers(device.volume);
  nsf_add_reset_handlers(device.reset);
  if (device.terminate.operation) nsf_add_terminate_handler(&device.terminate);
  if (reads) nsf_cpu_add_read_handlers(reads);
  if (writes) nsf_cpu_add_write_handlers(writes);
}
