// S98 register logger: records the register writes a driver's sound chips
// receive into an S98 version 3 file, with waits in ticks of 1/100 second.
//
// A driver creates a writer in Open when logging is on, describes its chips
// with AddDevice, opens the log with the title's name, calls Start from Play,
// passes every chip write to Write (address phase, then data phase) and closes
// the log in Stop or its destructor. The writer takes no lock: callers use it
// under the driver's lock.
//
// A log that opens is named in the message log ("S98 log to <file>"); one
// that cannot be created or written ("S98 log <file> could not start:
// <cause>") or stops on a write error is said on standard error and to the
// stop report, as WAV recordings are. The commands written so far reach the
// file for every second of ticks and at least once a second of wall time,
// so that a process killed outright leaves a log of all but its last second.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/record_sink.h"

// What the logger reads of the player's settings: `s98enable` and `wave_dir`.
struct S98LogOptions {
    bool enabled = false;
    std::string dir = ".";
};

// The 10 ms tick that advances the writer's pending wait. The sound task
// installs a factory that makes a scheduler timer calling S98Writer::OnTick;
// without a factory the writer has no tick (tests call OnTick themselves).
class S98TickTimer {
public:
    virtual ~S98TickTimer() = default;
};

class S98Writer;
using S98OptionsSource = S98LogOptions (*)();
using S98TickFactory = std::unique_ptr<S98TickTimer> (*)(int timer_id, double period_seconds,
                                                         S98Writer* writer);

class S98Writer {
public:
    // S98 device types of the chips the drivers log.
    enum DeviceType : int32_t {
        kNone = 0,
        kYM2149 = 1,
        kYM2203 = 2,
        kYM2612 = 3,
        kYM2608 = 4,
        kYM2151 = 5,
        kYM2413 = 6,
        kYM3526 = 7,
        kYM3812 = 8,
        kYMF262 = 9,
        kAY38910 = 15,
        kSN76489 = 16,
    };

    static constexpr double kTickSeconds = 0.01;  // header timer 1/100
    static constexpr int kMaxNumber = 9999;       // "%s_%04d.s98"

    // The two integers are kept but not read: the header always says 1/100.
    S98Writer(int tick_timer_id, int timer_numerator, int timer_denominator);
    ~S98Writer();
    S98Writer(const S98Writer&) = delete;
    S98Writer& operator=(const S98Writer&) = delete;

    // Process-wide hooks, set once by the sound task before drivers run.
    static void SetOptionsSource(S98OptionsSource source);
    static void SetTickFactory(S98TickFactory factory);
    // Where a log that could not start or stopped on a write error is said
    // ("S98 log <file> stopped: <cause>"); called on the thread that met the
    // error.
    static void SetStopReport(void (*report)(const std::string& text));
    // At an exit that cannot wait for the drivers (a signal): every open log
    // gets its end mark and is closed. Thread-safe against logs opening and
    // closing; the caller keeps the drivers from writing meanwhile.
    static void CloseAllOpen();

    // Appends a device while the file is closed; returns its index, or -1
    // once the file is open.
    int AddDevice(int32_t type, int32_t clock, int32_t pan, int32_t reserved);

    // Opens a new log named after the base name of `path` in the log folder,
    // with the settings from the installed options source.
    bool Open(const std::string& path);
    bool Open(const std::string& path, const S98LogOptions& options);
    // Starts the log in sink (already created): writes the header and the
    // device entries and creates the tick timer. False when the header
    // cannot be written; the sink is then discarded.
    bool Open(std::unique_ptr<ssRecordSink> sink);

    void Start() { started_ = true; }
    // One half of a chip write: c is the S98 port byte (device * 2 + port),
    // an even phase latches the register, an odd phase logs the data.
    void Write(int c, int phase, int value);
    void Close();

    // Tick timer expiry: counts one tick while started. Answers false so the
    // scheduler does not pass this timer on to the driver.
    bool OnTick();
    static bool OnTickCallback(void* writer);

    bool IsOpen() const { return sink_ != nullptr; }
    bool IsStarted() const { return started_; }
    int PendingTicks() const { return pending_ticks_; }
    int DeviceCount() const { return static_cast<int>(devices_.size()); }
    int TickTimerId() const { return tick_timer_id_; }
    // Name of the file the last successful Open created.
    const std::string& FileName() const { return file_name_; }

    // "<dir>/<base>_<nnnn>.s98" for the first number whose file does not
    // exist (9999 when they all do).
    static std::string NextFileName(const std::string& dir, const std::string& base);
    // File name without directory (either separator) and extension.
    static std::string BaseName(const std::string& path);

private:
    struct Device {
        int32_t type;
        int32_t clock;
        int32_t pan;
        int32_t reserved;
        uint8_t latched_register = 0;
    };

    // Dump commands collect in a buffer of whole commands and go to the sink
    // when it fills and at Close; a write that fails part-way leaves the file
    // cut back to the last whole command that reached it.
    static constexpr size_t kBufferBytes = 4096;

    void FlushWait();
    void Put(const uint8_t* bytes, size_t count);
    bool Flush();
    bool WriteHeader();
    void CloseWithoutEndMark();
    void ReportStop();
    void ReportFailure(const std::string& text);

    std::unique_ptr<ssRecordSink> sink_;
    uint64_t committed_ = 0;  // bytes of whole commands in the file
    std::vector<uint8_t> buffer_;
    int tick_timer_id_;
    std::unique_ptr<S98TickTimer> tick_timer_;
    int timer_numerator_;
    int timer_denominator_;
    bool started_ = false;
    int pending_ticks_ = 0;
    // Ticks and wall time since the buffer last went to the file.
    int ticks_since_flush_ = 0;
    std::chrono::steady_clock::time_point flushed_at_;
    std::vector<Device> devices_;
    std::string file_name_;
    std::string stop_cause_;  // what stopped the log early, empty while it runs
};
