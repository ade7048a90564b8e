/*
 * Records 16-bit stereo blocks to a WAV file and decides when a recording begins and ends. The
 * recorder turns the switch and the playing state into opens and closes of its one file object,
 * and passes each block on to it. A block is appended first and counted in whole frames, and then
 * the header is rewritten from that count when it has fallen far enough behind. Both classes share
 * the file's lock, which is taken again in nested calls and so must be re-entrant. The private
 * helpers take no lock themselves and rely on the caller holding it.
 */
#include "core/wave_file.h"

#include "core/message_log.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

void put_le16(uint8_t* out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

void put_le32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

// The samples are stored little-endian; on a big-endian host they would need
// swapping, which no supported host needs.
static_assert(std::endian::native == std::endian::little, "WAV data is written as in memory");

}  // namespace

std::unique_ptr<ssWaveSink> ssOpenWaveFileSink(const std::string& path) {
    return ssOpenRecordFile(path, false);
}

// ---- ssWaveFile ---------------------------------------------------------

std::string ssWaveFile::MakeName(const std::string& dir, const std::string& base, int code) {
    // Without a comma, find gives npos and substr keeps the whole base. Base "song,x" with code 26
    // in directory "out" gives "out/song_0000001a.wav".
    std::string stem = base.substr(0, base.find(','));
    char hex[9];
    // The cast to 32 bits keeps a negative code within the eight digits the buffer has room for:
    // -1 becomes ffffffff.
    std::snprintf(hex, sizeof hex, "%08x", static_cast<uint32_t>(code));
    return dir + "/" + stem + "_" + hex + ".wav";
}

void ssWaveFile::BuildHeader(uint8_t* out, int rate, uint32_t data_bytes) {
    const uint32_t r = static_cast<uint32_t>(rate);
    const bool unknown = data_bytes == kUnknownSize;
    std::memcpy(out + 0, "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes, hence 44 - 8 = 36 on top of the data. The unknown
    // size is passed through as it is, because adding 36 would wrap it to 35.
    put_le32(out + 4, unknown ? kUnknownSize : data_bytes + 36);
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    put_le32(out + 16, 16);               // fmt chunk length
    put_le16(out + 20, 1);                // PCM
    put_le16(out + 22, 2);                // channels
    put_le32(out + 24, r);                // frames per second
    put_le32(out + 28, r * kFrameBytes);  // bytes per second
    put_le16(out + 32, kFrameBytes);      // block alignment
    put_le16(out + 34, 16);               // bits per sample
    std::memcpy(out + 36, "data", 4);
    put_le32(out + 40, data_bytes);
}

bool ssWaveFile::Open(const std::string& path, int rate) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    // The old recording is finished before the new file is created, so reopening the same path
    // does not truncate a file that is still being written.
    Finish();
    std::string error;
    auto sink = ssOpenRecordFile(path, false, &error);
    if (!sink) {
        error_ = path + ": " + error;
        return false;
    }
    if (Open(std::move(sink), rate)) return true;
    error_ = path + ": " + error_;
    return false;
}

bool ssWaveFile::Open(std::unique_ptr<ssWaveSink> sink, int rate) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    Finish();
    // Cleared after Finish, so that a failure to complete the previous recording is not taken for
    // one of the new recording.
    error_.clear();
    if (!sink) {
        error_ = "no file";
        return false;
    }
    const bool streaming = !sink->CanSeek();
    uint8_t header[kHeaderBytes];
    BuildHeader(header, rate, streaming ? kUnknownSize : 0);
    if (sink->Append(header, kHeaderBytes) != kHeaderBytes) {
        error_ = sink->Error();
        sink->Discard();
        return false;
    }
    // The members change once the header is written; until then sink_ stays null and a failed
    // start leaves the object closed.
    sink_ = std::move(sink);
    streaming_ = streaming;
    data_bytes_ = 0;
    header_data_bytes_ = 0;
    header_time_ = std::chrono::steady_clock::now();
    rate_ = rate;
    return true;
}

void ssWaveFile::Fail(std::string error) {
    // The cause is stored before Finish, which fills error_ only when it is empty, so the first
    // failure is the one kept. Taking the text by value matters too, as Finish destroys the sink
    // it may have come from.
    error_ = std::move(error);
    Finish();
}

bool ssWaveFile::Append(const int16_t* samples, size_t frames) {
    // An empty part counts as success while a recording is open, which lets Write pass a null
    // second part.
    if (!sink_ || !samples || frames == 0) return sink_ != nullptr;
    const uint64_t room = max_data_bytes_ - data_bytes_;
    const uint64_t wanted = static_cast<uint64_t>(frames) * kFrameBytes;
    // The block is clipped to the space left, and the recording then stops: with room for 8 bytes
    // and 3 frames (12 bytes) wanted, 2 frames are written before the limit is reported.
    const size_t bytes = static_cast<size_t>(wanted < room ? wanted : room);
    const size_t written = bytes ? sink_->Append(samples, bytes) : 0;
    // Count only whole frames; a frame cut by the error is dropped on close.
    data_bytes_ += static_cast<uint32_t>(written / kFrameBytes * kFrameBytes);
    if (written != bytes) {
        Fail(sink_->Error());
        return false;
    }
    if (wanted > room) {
        Fail("the largest size a WAV file can describe was reached");
        return false;
    }
    return true;
}

bool ssWaveFile::Write(const int16_t* first, size_t first_frames, const int16_t* second,
                       size_t second_frames) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    if (!sink_) return false;
    // The order and the short circuit matter: a failed Append has already released sink_, which
    // KeepHeaderCurrent uses without a check.
    return Append(first, first_frames) && Append(second, second_frames) && KeepHeaderCurrent();
}

// The data is written straight to the file (no buffer of ours), so a
// header that says what was written is true of the file even when the
// process dies the next moment.
bool ssWaveFile::KeepHeaderCurrent() {
    if (streaming_ || data_bytes_ == header_data_bytes_) return true;
    // A rate of zero or less counts as 1, so the threshold stays above zero.
    const uint64_t second_of_audio = static_cast<uint64_t>(rate_ > 0 ? rate_ : 1) * kFrameBytes;
    const auto now = std::chrono::steady_clock::now();
    // The rewrite waits only while both limits are unmet. At 44100 frames per second it is due
    // after 176400 new bytes, or after one second on the steady clock if less audio has arrived.
    if (data_bytes_ - header_data_bytes_ < second_of_audio && now - header_time_ < std::chrono::seconds(1))
        return true;
    uint8_t header[kHeaderBytes];
    BuildHeader(header, rate_, data_bytes_);
    if (!sink_->WriteHeader(header, kHeaderBytes)) {
        Fail(sink_->Error());
        return false;
    }
    header_data_bytes_ = data_bytes_;
    header_time_ = now;
    return true;
}

// Ends the recording whatever fails on the way, and does nothing when none is open. data_bytes_
// keeps its value, so the size can still be read afterwards.
bool ssWaveFile::Finish() {
    if (!sink_) return true;
    bool ok = true;
    if (!streaming_) {
        // The sizes the header gives are those of the whole frames on disk.
        uint8_t header[kHeaderBytes];
        BuildHeader(header, rate_, data_bytes_);
        // Truncating first removes a partial frame: if 10 data bytes arrived, 8 were counted and
        // the file is cut to 44 + 8 = 52 bytes.
        ok = sink_->Truncate(static_cast<uint64_t>(kHeaderBytes) + data_bytes_) &&
             sink_->WriteHeader(header, kHeaderBytes);
    }
    // Close stands on the left of && so that it runs even when an earlier step failed.
    ok = sink_->Close() && ok;
    if (!ok && error_.empty()) error_ = sink_->Error();
    sink_.reset();
    return ok;
}

bool ssWaveFile::Close() {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return Finish();
}

bool ssWaveFile::IsOpen() const {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return sink_ != nullptr;
}

bool ssWaveFile::IsStreaming() const {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return sink_ && streaming_;
}

uint32_t ssWaveFile::DataBytes() const {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return data_bytes_;
}

std::string ssWaveFile::Error() const {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return error_;
}

void ssWaveFile::SetMaxDataBytes(uint32_t bytes) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    // Rounded down to whole frames, so 10 becomes 8 and a clipped block does not end inside a
    // frame.
    bytes = bytes / kFrameBytes * kFrameBytes;
    max_data_bytes_ = bytes < kMaxDataBytes ? bytes : kMaxDataBytes;
}

// ---- ssWaveRecorder -----------------------------------------------------

void ssWaveRecorder::Configure(std::string dir, int rate) {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    // A recording already open keeps its file and rate; the new values apply from the next one
    // opened.
    dir_ = std::move(dir);
    rate_ = rate;
}

void ssWaveRecorder::SetBaseName(std::string base) {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    base_ = std::move(base);
}

std::string ssWaveRecorder::OpenForCode() {
    name_ = ssWaveFile::MakeName(dir_, base_, code_);
    if (file_.Open(name_, rate_)) return "WAV recording to " + name_;
    // The file's error names the path first; the text names it once.
    std::string cause = file_.Error();
    // rfind with position 0 tests for a prefix; the extra 2 characters erased are the colon and
    // the space.
    if (cause.rfind(name_ + ": ", 0) == 0) cause.erase(0, name_.size() + 2);
    ReportFailure("WAV recording " + name_ + " could not start: " + cause);
    return {};
}

void ssWaveRecorder::ReportFailure(const std::string& text) {
    // The switch goes off before the callback runs, so a callback that asks for the state sees it
    // off.
    on_ = false;
    std::fprintf(stderr, "mirl: %s\n", text.c_str());
    std::fflush(stderr);
    if (stop_report_) stop_report_(text);
}

void ssWaveRecorder::Write(const int16_t* first, size_t first_frames, const int16_t* second,
                           size_t second_frames) {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    // Without this check every block played while nothing is recorded would be reported as a
    // stopped recording, since the file's Write answers false when closed.
    if (!file_.IsOpen()) return;
    if (file_.Write(first, first_frames, second, second_frames)) return;
    ReportFailure("WAV recording " + name_ + " stopped: " + file_.Error());
}

void ssWaveRecorder::SetStopReport(std::function<void(const std::string& text)> report) {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    stop_report_ = std::move(report);
}

bool ssWaveRecorder::ToggleWaveOutput() {
    std::string started;
    bool on;
    {
        std::lock_guard<plat::CriticalSection> guard(file_.Lock());
        on_ = !on_;
        if (!on_) {
            file_.Close();
        } else if (playing_) {
            started = OpenForCode();
        }
        // Read after OpenForCode, which turns the switch off when the file cannot be opened; the
        // caller then gets false.
        on = on_;
    }
    // The message log's screen takes its own lock, never inside the WAV lock.
    if (!started.empty()) ssLogMessage(started);
    return on;
}

bool ssWaveRecorder::IsWaveOutputOn() const {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    return on_;
}

void ssWaveRecorder::SetWaveOutput(bool playing, int code) {
    std::string started;
    {
        std::lock_guard<plat::CriticalSection> guard(file_.Lock());
        playing_ = playing;
        // Closing comes before the playing test, so both a stop and a change of code end the open
        // recording.
        file_.Close();
        if (!playing) return;
        // Stored even while the switch is off, so that switching on in the middle of playback
        // names the file after the code now playing.
        code_ = code;
        if (on_) started = OpenForCode();
    }
    if (!started.empty()) ssLogMessage(started);
}

void ssWaveRecorder::OnDriverChange() {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    // The switch itself stays as it was: the next code that starts is recorded if it was on, while
    // switching on before then opens no file.
    playing_ = false;
    file_.Close();
}

std::string ssWaveRecorder::CurrentName() const {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    return name_;
}
