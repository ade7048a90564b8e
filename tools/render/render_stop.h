// SIGTERM, SIGINT and SIGHUP during a render. The render stops at its next
// block, closes the WAV with a header that matches its data, says how much
// it holds and ends by the signal. When the render does not get there in
// time (a long start, a block that takes long, a write that blocks), the
// signal's own thread closes the WAV itself and ends the program, so that a
// signal is obeyed within about a second and a half.
#pragma once

#include <string>

class ssWaveFile;

namespace renderstop {

// Takes the signals from now on (call before any other thread starts).
void Watch();

// The signal that asked the render to stop; 0 while none has.
int Requested();

// The WAV being written, its path and rate: the signal's thread closes it
// when the render does not stop in time. False, with nothing handed over,
// once a stop was asked.
bool Hand(ssWaveFile* wav, const std::string& path, int rate);

// The render's own end takes over: from now on the signal's thread leaves
// the WAV to it. Call before the WAV is closed.
void Finish();

// After Finish, last: the signals get their default actions back; when one
// came, it ends the program, as if it had not been caught.
void EndBySignal();

// Standard error's line for a stop: what the WAV holds.
std::string StopMessage(int signal, const ssWaveFile* wav, const std::string& path, int rate);

}  // namespace renderstop
