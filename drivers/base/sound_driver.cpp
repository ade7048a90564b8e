/*
 * Default answers for a driver's optional hooks stand beside the locked forms of Play and Stop and
 * the store of errors and warnings. PlayLocked and StopLocked take the outer lock, if there is
 * one, then the driver's own, and run the driver's code under both. Errors and warnings have a
 * separate mutex, so they can be set or read while another thread is inside a locked call.
 */
#include "drivers/base/sound_driver.h"

#include <utility>

ssSoundDriver::ssSoundDriver() = default;
ssSoundDriver::~ssSoundDriver() = default;

bool ssSoundDriver::IsDeferredStart(ssIfDriverConfig*) { return false; }
bool ssSoundDriver::FinishStart() { return true; }
bool ssSoundDriver::NoPlayTimeLimit() { return false; }
bool ssSoundDriver::Command(int, void*, unsigned) { return false; }
// Reports true without writing through the pointer, so the caller's variable keeps its earlier
// value.
bool ssSoundDriver::StepVariable(double, double*) { return true; }
bool ssSoundDriver::UsesVariableStep() { return false; }
void ssSoundDriver::FilterOutput(int, void**, unsigned) {}
plat::CriticalSection* ssSoundDriver::OuterLock() { return nullptr; }

namespace {

// The outer lock comes first; code that takes both must keep this order, or two threads could each
// wait for the lock the other holds.
template <typename Call>
bool CallLocked(plat::CriticalSection* outer, plat::CriticalSection& own, Call call) {
    // Declared before the guard, so it is released after it, also when the call throws. Without an
    // outer lock it stays empty and unlocks nothing.
    std::unique_lock<plat::CriticalSection> first;
    if (outer) first = std::unique_lock<plat::CriticalSection>(*outer);
    std::lock_guard<plat::CriticalSection> guard(own);
    return call();
}

}  // namespace

bool ssSoundDriver::PlayLocked(int code) {
    return CallLocked(OuterLock(), lock_, [&] { return Play(code); });
}

bool ssSoundDriver::StopLocked() {
    return CallLocked(OuterLock(), lock_, [&] { return Stop(); });
}

// kErrorText passes the detail through as the whole message, while kErrorMemory ignores it.
std::string ssSoundDriver::ErrorText(int kind, const std::string& detail) {
    switch (kind) {
    case kErrorNone: return {};
    case kErrorFileOpen: return "File open error: " + detail;
    case kErrorFileRead: return "File read error: " + detail;
    case kErrorArchiveOpen: return "Archive open error: " + detail;
    case kErrorArchiveNotFound: return "Archive not found: " + detail;
    case kErrorInvalidFormat: return "Invalid file format: " + detail;
    case kErrorUnsupported: return "Unsupported file type: " + detail;
    case kErrorMemory: return "Memory error";
    case kErrorDllLoad: return "Dll load error: " + detail;
    case kErrorText: return detail;
    default: return "Unknown error kind";
    }
}

void ssSoundDriver::SetError(int kind, std::string detail) {
    // The text is built before the mutex is taken, which keeps the locked part short; kind and
    // text then change under one lock.
    std::string text = ErrorText(kind, detail);
    std::lock_guard<std::mutex> guard(error_mutex_);
    error_kind_ = kind;
    error_text_ = std::move(text);
}

int ssSoundDriver::GetErrorKind() const {
    std::lock_guard<std::mutex> guard(error_mutex_);
    return error_kind_;
}

std::string ssSoundDriver::GetErrorText() const {
    std::lock_guard<std::mutex> guard(error_mutex_);
    // The copy is made before the guard lets go, so the caller holds no reference into guarded
    // state.
    return error_text_;
}

void ssSoundDriver::AddWarning(int kind, const std::string& detail) {
    std::string text = ErrorText(kind, detail);
    // kErrorNone, or kErrorText with an empty detail, gives no text and so adds no warning.
    if (text.empty()) return;
    std::lock_guard<std::mutex> guard(error_mutex_);
    // Finished texts are compared, so the same kind with another detail counts as a new warning.
    for (const std::string& noted : warnings_)
        if (noted == text) return;
    warnings_.push_back(std::move(text));
}

std::vector<std::string> ssSoundDriver::GetWarnings() const {
    std::lock_guard<std::mutex> guard(error_mutex_);
    return warnings_;
}
