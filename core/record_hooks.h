// Connects the S98 logger and the DSP plug-in host to the sound task: the
// logger's settings and scheduler tick, and the task's DSP render hook. (The
// task wires its own WAV recorder and spectrum analyser.)
#pragma once

#include <memory>

#include "core/s98_writer.h"

class ssSoundTask;
class ssTimerList;

// The S98 tick as a scheduler timer: period 0.01 s, first due 0.01 s after
// the timer's current time, its fire callback counting the writer's ticks
// (and declining, so the driver's OnTimer never sees it). With a null list
// the timer registers with the sound task.
std::unique_ptr<S98TickTimer> ssMakeS98SchedulerTick(int timer_id, double period_seconds,
                                                     S98Writer* writer, ssTimerList* list);

// Makes S98 logs read `s98enable` and `wave_dir` from the sound task's
// settings, tick through the sound task's scheduler and report a log stopped
// by a write error to the task's `recording_stopped` hook.
void ssInstallS98Hooks();

// Initialises ssDspHost's single instance (the plug-in named by [config]
// "dsp") for 16-bit stereo at the task's output rate with its window, and
// points the task's DSP hook at it. Call once from the task's Init, before
// the sound thread starts.
void ssAttachDspHost(ssSoundTask& task);

// At shut-down, after the sound thread has ended and the driver is deleted:
// clears the hook, tells the module to quit and frees the plug-in.
void ssDetachDspHost(ssSoundTask& task);
