// Base of every board, console and computer driver. The sound task creates,
// runs and deletes drivers only through this interface.
//
// Threads: the sound thread calls Update, OnTimer, StepVariable and
// FilterOutput; the user interface and the command thread call Play, Stop and
// Command at any time. Update, OnTimer, StepVariable, Play and Stop run under
// the driver's lock for their whole run, taken by their callers: the
// scheduler around Update, OnTimer and StepVariable, and PlayLocked and
// StopLocked (the player's way to Play and Stop) around those two, so the
// board is never run by two threads at once and a driver does not take the
// lock itself there. The lock is re-entrant.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/sync.h"

class ssIfDriverConfig;

class ssSoundDriver {
public:
    // Kinds of SetError and the text each gives.
    enum ErrorKind : int {
        kErrorNone = 0,           // the error is cleared (empty text)
        kErrorFileOpen = 1,       // "File open error: " + detail
        kErrorFileRead = 2,       // "File read error: " + detail
        kErrorArchiveOpen = 3,    // "Archive open error: " + detail
        kErrorArchiveNotFound = 4,  // "Archive not found: " + detail
        kErrorInvalidFormat = 5,  // "Invalid file format: " + detail
        kErrorUnsupported = 6,    // "Unsupported file type: " + detail
        kErrorMemory = 7,         // "Memory error" (detail dropped)
        kErrorDllLoad = 8,        // "Dll load error: " + detail
        kErrorText = 9,           // the detail alone
    };

    virtual ~ssSoundDriver();

    // True when part of the start must run on the sound thread: the task then
    // calls Open and later, on the sound thread, FinishStart.
    virtual bool IsDeferredStart(ssIfDriverConfig* config);
    // Reads the title's files, builds processors, chips and timers and adds
    // the chips to the mixer. False (with an error set) when it cannot play.
    virtual bool Open(ssIfDriverConfig* config) = 0;
    // The deferred part of the start; the result is not consulted.
    virtual bool FinishStart();
    // Runs the board for step_seconds of emulated time.
    virtual void Update(double step_seconds, double sample_rate) = 0;
    // Expiry of one of the driver's timers.
    virtual void OnTimer(int id) = 0;
    // Latches a sound code as the game's main processor would.
    virtual bool Play(int code) = 0;
    // Silences the board.
    virtual bool Stop() = 0;
    // True exempts the driver from the `time_limit` setting.
    virtual bool NoPlayTimeLimit();
    // A command of the command block that the player does not handle itself.
    virtual bool Command(int type, void* data, unsigned size);
    // Runs the board for at most longest_seconds; result[0] receives the
    // seconds actually run. Used when UsesVariableStep is true.
    virtual bool StepVariable(double longest_seconds, double result[4]);
    virtual bool UsesVariableStep();
    // Post-processes the rendered outputs of filter group `group` in place:
    // outputs[i] points at the first frame of the block of the group's i-th
    // output, in the output's own sample layout.
    virtual void FilterOutput(int group, void** outputs, unsigned frames);

    // Sets the error kind and its text (see ErrorKind); the kind is stored
    // unchanged, also outside 0..9 ("Unknown error kind").
    void SetError(int kind, std::string detail);
    int GetErrorKind() const;
    // A copy of the text the screen shows for the driver.
    std::string GetErrorText() const;
    // The text SetError gives for a kind and detail.
    static std::string ErrorText(int kind, const std::string& detail);

    // What Open passed over and still played without (a member missing or
    // short, an option out of range and clamped): each a text of the
    // ErrorKind table, shown on the status line and in the message log once
    // the driver has opened. A text already noted is not noted twice.
    void AddWarning(int kind, const std::string& detail);
    std::vector<std::string> GetWarnings() const;

    // Play and Stop as the player calls them (the keys, the command thread,
    // the renderer; each holds the mixing lock already): the lock OuterLock
    // names first, then the driver's lock, for the whole call.
    bool PlayLocked(int code);
    bool StopLocked();

    // The driver's re-entrant lock.
    plat::CriticalSection& GetLock() { return lock_; }
    std::unique_lock<plat::CriticalSection> LockGuard() {
        return std::unique_lock<plat::CriticalSection>(lock_);
    }

protected:
    ssSoundDriver();
    ssSoundDriver(const ssSoundDriver&) = delete;
    ssSoundDriver& operator=(const ssSoundDriver&) = delete;

    // A lock that PlayLocked and StopLocked take before the driver's own
    // (null: none), for a board whose chip renders under a lock of its own.
    virtual plat::CriticalSection* OuterLock();

    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }

private:
    plat::CriticalSection lock_;
    mutable std::mutex error_mutex_;  // the screen reads the text from its thread
    int error_kind_ = 0;
    std::string error_text_ = "Unknown driver error";
    std::vector<std::string> warnings_;
};

// The creation rule of a driver class: one live driver of the class at a
// time, its address kept in the class's `instance` (the destructor clears
// it). While one is alive a second Create is refused with null, and the
// registry's caller reports that no driver plays the title; otherwise `make`
// builds a fresh driver (with the new title's variant), which becomes the
// instance. A factory of a class reads
//   return ssCreateDriverOnce(instance_, [&] { return new ThisDriver(variant); });
template <typename Driver, typename Make>
Driver* ssCreateDriverOnce(Driver*& instance, Make make) {
    if (instance) return nullptr;
    instance = make();
    return instance;
}
