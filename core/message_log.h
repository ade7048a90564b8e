// Lines for the message log from the parts below the screen (a driver that
// brought an option into its range): the screen's log while a screen is up,
// standard error otherwise (the renderer, tests).
#pragma once

#include <functional>
#include <string>

// Any thread.
void ssLogMessage(const std::string& text);
// Where the lines go; empty: standard error. The screen sets it while it
// is up.
void ssSetMessageLog(std::function<void(const std::string& text)> log);
