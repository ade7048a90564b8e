// Lines for the message log from the parts below the screen (a driver that
// brought an option into its range): the screen's log while a screen is up,
// standard error otherwise (the renderer, tests).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Any thread.
void ssLogMessage(const std::string& text);
// Where the lines go; empty: standard error. The screen sets it while it
// is up.
void ssSetMessageLog(std::function<void(const std::string& text)> log);

// An option's value brought into low..high; outside it, a message-log line
// names the option, the value and the one used ("Option clock_mul=0 is
// outside 1..16; 1 is used").
int64_t ssBoundOption(const char* name, int64_t value, int64_t low, int64_t high);
