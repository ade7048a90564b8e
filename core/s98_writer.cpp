#include "core/s98_writer.h"

#include "core/message_log.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

S98OptionsSource g_options_source = nullptr;
S98TickFactory g_tick_factory = nullptr;
void (*g_stop_report)(const std::string&) = nullptr;

// The open logs, for a close at exit. Re-entrant: closing a log takes it off.
std::recursive_mutex g_open_mutex;
std::vector<S98Writer*> g_open_logs;

void forget_open_log(S98Writer* writer) {
    std::lock_guard<std::recursive_mutex> guard(g_open_mutex);
    g_open_logs.erase(std::remove(g_open_logs.begin(), g_open_logs.end(), writer), g_open_logs.end());
}

// S98 version 3 layout.
constexpr size_t kHeaderBytes = 32;
constexpr size_t kDeviceBytes = 16;
constexpr uint8_t kCmdWaitOne = 0xFF;
constexpr uint8_t kCmdWaitMany = 0xFE;  // followed by (ticks - 2), 7 bits a byte
constexpr uint8_t kCmdEnd = 0xFD;
constexpr int kLastPortByte = 0x7F;     // port bytes stay below the commands
constexpr int kTicksPerFlush = 100;     // a second of ticks

// The device a driver logs when it describes none: a YM2608 on its usual
// 7.9872 MHz crystal.
constexpr int32_t kDefaultDeviceClock = 7987200;

void put_le32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

// Length of the dump command that starts at p (n bytes of whole commands).
size_t command_length(const uint8_t* p, size_t n) {
    if (p[0] != kCmdWaitMany) return p[0] <= kLastPortByte ? 3 : 1;
    size_t len = 2;  // 0xFE and the last byte of the number
    while (len <= n && (p[len - 1] & 0x80)) ++len;
    return len;
}

bool file_exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

}  // namespace

S98Writer::S98Writer(int tick_timer_id, int timer_numerator, int timer_denominator)
    : tick_timer_id_(tick_timer_id),
      timer_numerator_(timer_numerator),
      timer_denominator_(timer_denominator) {
    (void)timer_numerator_;
    (void)timer_denominator_;
}

S98Writer::~S98Writer() {
    std::lock_guard<std::recursive_mutex> guard(g_open_mutex);
    tick_timer_.reset();
    Close();
    forget_open_log(this);
}

void S98Writer::SetOptionsSource(S98OptionsSource source) { g_options_source = source; }

void S98Writer::SetStopReport(void (*report)(const std::string& text)) { g_stop_report = report; }

void S98Writer::CloseAllOpen() {
    std::lock_guard<std::recursive_mutex> guard(g_open_mutex);
    const std::vector<S98Writer*> open = g_open_logs;
    for (S98Writer* writer : open) writer->Close();
    g_open_logs.clear();
}

void S98Writer::SetTickFactory(S98TickFactory factory) { g_tick_factory = factory; }

int S98Writer::AddDevice(int32_t type, int32_t clock, int32_t pan, int32_t reserved) {
    if (sink_) return -1;
    devices_.push_back(Device{type, clock, pan, reserved});
    return static_cast<int>(devices_.size()) - 1;
}

std::string S98Writer::BaseName(const std::string& path) {
    size_t start = path.find_last_of("/\\");
    start = (start == std::string::npos) ? 0 : start + 1;
    std::string base = path.substr(start);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return base;
}

std::string S98Writer::NextFileName(const std::string& dir, const std::string& base) {
    std::string name;
    for (int n = 0; n <= kMaxNumber; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        name = dir + "/" + base + "_" + number + ".s98";
        if (!file_exists(name)) break;
    }
    return name;
}

bool S98Writer::Open(const std::string& path) {
    S98LogOptions options;
    if (g_options_source) options = g_options_source();
    return Open(path, options);
}

bool S98Writer::Open(const std::string& path, const S98LogOptions& options) {
    if (!options.enabled) return false;
    if (sink_) {
        Close();
        return false;
    }
    const std::string name = NextFileName(options.dir, BaseName(path));
    // Exclusive: a log never overwrites another.
    std::string cause;
    std::unique_ptr<ssRecordSink> sink = ssOpenRecordFile(name, true, &cause);
    if (!sink) {
        ReportFailure("S98 log " + name + " could not start: " + cause);
        return false;
    }
    if (!Open(std::move(sink))) {
        ReportFailure("S98 log " + name + " could not start: " + stop_cause_);
        return false;
    }
    file_name_ = name;
    ssLogMessage("S98 log to " + name);
    return true;
}

bool S98Writer::Open(std::unique_ptr<ssRecordSink> sink) {
    if (!sink) return false;
    if (sink_) {
        Close();
        return false;
    }
    if (devices_.empty()) AddDevice(kYM2608, kDefaultDeviceClock, 0, 0);
    sink_ = std::move(sink);
    buffer_.clear();
    buffer_.reserve(kBufferBytes);
    stop_cause_.clear();
    if (!WriteHeader()) {
        // A log whose header did not reach the disk is no log: nothing of it
        // is left behind.
        stop_cause_ = sink_->Error();
        sink_->Discard();
        sink_.reset();
        return false;
    }
    pending_ticks_ = 0;
    ticks_since_flush_ = 0;
    flushed_at_ = std::chrono::steady_clock::now();
    tick_timer_.reset();
    if (g_tick_factory) tick_timer_ = g_tick_factory(tick_timer_id_, kTickSeconds, this);
    std::lock_guard<std::recursive_mutex> guard(g_open_mutex);
    g_open_logs.push_back(this);
    return true;
}

bool S98Writer::WriteHeader() {
    std::vector<uint8_t> head(kHeaderBytes + kDeviceBytes * devices_.size(), 0);
    std::memcpy(head.data(), "S983", 4);
    put_le32(&head[4], 1);     // timer numerator
    put_le32(&head[8], 100);   // timer denominator: a tick is 1/100 s
    put_le32(&head[12], 0);    // no compression
    put_le32(&head[16], 0);    // no tag
    put_le32(&head[20], static_cast<uint32_t>(head.size()));  // dump data
    put_le32(&head[24], 0);    // no loop point
    put_le32(&head[28], static_cast<uint32_t>(devices_.size()));
    uint8_t* entry = &head[kHeaderBytes];
    for (const Device& d : devices_) {
        put_le32(entry + 0, static_cast<uint32_t>(d.type));
        put_le32(entry + 4, static_cast<uint32_t>(d.clock));
        put_le32(entry + 8, static_cast<uint32_t>(d.pan));
        put_le32(entry + 12, static_cast<uint32_t>(d.reserved));
        entry += kDeviceBytes;
    }
    committed_ = sink_->Append(head.data(), head.size());
    return committed_ == head.size();
}

void S98Writer::Put(const uint8_t* bytes, size_t count) {
    if (buffer_.size() + count > kBufferBytes) Flush();
    if (!sink_) return;
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

bool S98Writer::Flush() {
    if (!sink_) return false;
    if (buffer_.empty()) return true;
    const size_t written = sink_->Append(buffer_.data(), buffer_.size());
    if (written == buffer_.size()) {
        committed_ += written;
        buffer_.clear();
        return true;
    }
    // Keep the whole commands that reached the file and cut the one that
    // was split, so that the dump still parses up to its last command.
    size_t whole = 0;
    while (whole < buffer_.size()) {
        const size_t next = whole + command_length(buffer_.data() + whole, buffer_.size() - whole);
        if (next > written) break;
        whole = next;
    }
    const std::string cause = sink_->Error();
    sink_->Truncate(committed_ + whole);
    committed_ += whole;
    // The end mark after the last whole command, where one byte still fits
    // (a buffer that ended with it did not get it through).
    const uint8_t end = kCmdEnd;
    if (sink_->Append(&end, 1) == 1) ++committed_;
    stop_cause_ = cause;
    CloseWithoutEndMark();
    ReportStop();
    return false;
}

void S98Writer::CloseWithoutEndMark() {
    if (!sink_) return;
    buffer_.clear();
    sink_->Close();
    sink_.reset();
    forget_open_log(this);
}

void S98Writer::ReportStop() {
    ReportFailure("S98 log " + (file_name_.empty() ? std::string("(unnamed)") : file_name_) + " stopped: " +
                  stop_cause_);
}

void S98Writer::ReportFailure(const std::string& text) {
    std::fprintf(stderr, "mirl: %s\n", text.c_str());
    std::fflush(stderr);
    if (g_stop_report) g_stop_report(text);
}

void S98Writer::FlushWait() {
    int p = pending_ticks_;
    pending_ticks_ = 0;
    if (p <= 0 || !sink_) return;
    if (p <= 2) {
        const uint8_t waits[2] = {kCmdWaitOne, kCmdWaitOne};
        Put(waits, static_cast<size_t>(p));
        return;
    }
    std::array<uint8_t, 8> out;
    size_t n = 0;
    out[n++] = kCmdWaitMany;
    uint32_t v = static_cast<uint32_t>(p - 2);
    while (v >= 0x80) {
        out[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
        v >>= 7;
    }
    out[n++] = static_cast<uint8_t>(v);
    Put(out.data(), n);
}

void S98Writer::Write(int c, int phase, int value) {
    if (!sink_) return;
    // A port byte that names no device (or would read as a command) cannot be
    // logged; drop it rather than corrupt the dump.
    if (c < 0 || c > kLastPortByte) return;
    size_t device = static_cast<size_t>(c) / 2;
    if (device >= devices_.size()) return;
    if ((phase & 1) == 0) {
        devices_[device].latched_register = static_cast<uint8_t>(value);
        return;
    }
    FlushWait();
    const uint8_t cmd[3] = {static_cast<uint8_t>(c), devices_[device].latched_register,
                            static_cast<uint8_t>(value)};
    Put(cmd, sizeof cmd);
}

void S98Writer::Close() {
    started_ = false;
    if (!sink_) return;
    FlushWait();
    const uint8_t end = kCmdEnd;
    Put(&end, 1);
    if (Flush()) CloseWithoutEndMark();
}

bool S98Writer::OnTick() {
    if (started_) ++pending_ticks_;
    // The whole commands so far go to the file every second, of ticks or of
    // wall time (a render runs far faster than the clock, a quiet song
    // writes little); the pending wait stays until the next command.
    if (sink_ && (++ticks_since_flush_ >= kTicksPerFlush ||
                  std::chrono::steady_clock::now() - flushed_at_ >= std::chrono::seconds(1))) {
        ticks_since_flush_ = 0;
        flushed_at_ = std::chrono::steady_clock::now();
        Flush();
    }
    return false;
}

bool S98Writer::OnTickCallback(void* writer) {
    return static_cast<S98Writer*>(writer)->OnTick();
}
