// WAV recording of the player's output: the 16-bit stereo blocks that go to
// the audio device are appended to a PCM WAV file. The header's sizes are
// brought up to date for every second of audio written and at least once a
// second of wall time, and completed when the recording ends, so that a
// process killed outright leaves a file that reads as a WAV of all but its
// last second.
//
// ssWaveFile is one recording under the WAV lock; ssWaveRecorder holds the
// "Wav Output" switch and starts a new recording for every sound code that
// starts playing. The sound thread calls ssWaveRecorder::Write (inside the
// mixing lock) for each rendered block; the UI and command threads toggle,
// start and stop under the WAV lock alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/record_sink.h"
#include "platform/sync.h"

// Recordings write through a record sink (a file, a pipe or a test's sink).
using ssWaveSink = ssRecordSink;

// Creates (or truncates) path for writing; null when it cannot be created.
std::unique_ptr<ssWaveSink> ssOpenWaveFileSink(const std::string& path);

class ssWaveFile {
public:
    static constexpr uint32_t kHeaderBytes = 44;
    static constexpr uint32_t kFrameBytes = 4;  // 16-bit stereo
    // The RIFF size field (data + 36) must fit 32 bits: the largest whole
    // number of frames it can describe.
    static constexpr uint32_t kMaxDataBytes = (0xFFFFFFFFu - 36u) / kFrameBytes * kFrameBytes;
    // Both size fields of a file written to a pipe, whose header cannot be
    // completed afterwards: readers take the data up to the end of the stream.
    static constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

    ssWaveFile() = default;
    ~ssWaveFile() { Close(); }
    ssWaveFile(const ssWaveFile&) = delete;
    ssWaveFile& operator=(const ssWaveFile&) = delete;

    // "<dir>/<base up to its first comma>_<code as 8 hex digits>.wav".
    static std::string MakeName(const std::string& dir, const std::string& base, int code);
    // The 44-byte header for data_bytes of 16-bit stereo at rate
    // (kUnknownSize: the streaming header).
    static void BuildHeader(uint8_t* out, int rate, uint32_t data_bytes);

    // Starts a recording, closing any open one first, and writes a header
    // whose format fields are complete (data size 0, or unknown on a target
    // that cannot seek), so that even a killed process leaves a readable
    // file. False when the file cannot be created or its header written;
    // then nothing is recorded and no file is left behind.
    bool Open(const std::string& path, int rate);
    bool Open(std::unique_ptr<ssWaveSink> sink, int rate);

    // Appends one block given as the two parts of the ring it was locked
    // from (second may be null). Stops the recording, with a header that
    // matches what reached the file, on a write error or when the data would
    // pass the size limit. True while the recording goes on. The header on
    // disk follows the data once a second of audio or of wall time has gone
    // by since it last did.
    bool Write(const int16_t* first, size_t first_frames, const int16_t* second = nullptr,
               size_t second_frames = 0);

    // Completes the header and closes the file; false when the header or
    // the close failed (Error then says why).
    bool Close();

    bool IsOpen() const;
    // The recording goes to a pipe or another target that cannot seek.
    bool IsStreaming() const;
    uint32_t DataBytes() const;
    // Why the last recording could not start, stopped early or could not be
    // completed; empty while all went well. Cleared by Open.
    std::string Error() const;
    // Lowers the size at which a recording stops (whole frames; used to keep
    // recordings below a size, and by tests).
    void SetMaxDataBytes(uint32_t bytes);

    plat::CriticalSection& Lock() const { return lock_; }

private:
    bool Append(const int16_t* samples, size_t frames);
    bool KeepHeaderCurrent();
    bool Finish();
    void Fail(std::string error);

    mutable plat::CriticalSection lock_;  // the WAV lock
    std::unique_ptr<ssWaveSink> sink_;
    bool streaming_ = false;
    uint32_t data_bytes_ = 0;
    uint32_t header_data_bytes_ = 0;  // what the header on disk says
    std::chrono::steady_clock::time_point header_time_;  // when it last said it
    uint32_t max_data_bytes_ = kMaxDataBytes;
    int rate_ = 0;
    std::string error_;
};

// The "Wav Output" switch and the rule that every code that starts playing
// gets a recording of its own.
class ssWaveRecorder {
public:
    // wave_dir and sampling_rate of the settings.
    void Configure(std::string dir, int rate);
    // The name recordings are named after (set by driver selection).
    void SetBaseName(std::string base);

    // Flips the switch; off closes the recording, on opens one at once when
    // a code is playing. Returns the new state.
    //
    // A recording that starts is named in the message log ("WAV recording
    // to <file>"); one that cannot start ("WAV recording <file> could not
    // start: <cause>") or stops early is said on standard error and to the
    // stop report, and turns the switch off, so that the menu's check mark
    // never stands for a recording that is not being made.
    bool ToggleWaveOutput();
    bool IsWaveOutputOn() const;
    // A code starts (playing true) or playback stops: the open recording is
    // closed, and a new one opened for the code when the switch is on.
    void SetWaveOutput(bool playing, int code);
    // The previous driver is being deleted: closes the recording and clears
    // the code-playing flag.
    void OnDriverChange();

    // A recording stopped by a write error (a full disk) is reported once on
    // standard error and to the stop report, and the switch goes off;
    // playback goes on.
    void Write(const int16_t* first, size_t first_frames, const int16_t* second = nullptr,
               size_t second_frames = 0);
    void Close() { file_.Close(); }

    // Where a recording that could not start or stopped is said ("WAV
    // recording <file> stopped: <cause>"); called on the thread that met the
    // error, inside the WAV lock.
    void SetStopReport(std::function<void(const std::string& text)> report);

    ssWaveFile& File() { return file_; }
    bool IsRecording() const { return file_.IsOpen(); }
    // Name of the file the last recording went to.
    std::string CurrentName() const;

private:
    // Opens the code's recording: the message-log line to say once the WAV
    // lock is let go (empty when it could not start, which it reports).
    std::string OpenForCode();
    void ReportFailure(const std::string& text);

    ssWaveFile file_;
    std::string dir_ = ".";
    std::string base_;
    std::string name_;
    int rate_ = 44100;
    bool on_ = false;
    bool playing_ = false;
    int code_ = 0;
    std::function<void(const std::string&)> stop_report_;
};
