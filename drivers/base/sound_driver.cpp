#include "drivers/base/sound_driver.h"

#include <utility>

ssSoundDriver::ssSoundDriver() = default;
ssSoundDriver::~ssSoundDriver() = default;

bool ssSoundDriver::IsDeferredStart(ssIfDriverConfig*) { return false; }
bool ssSoundDriver::FinishStart() { return true; }
bool ssSoundDriver::NoPlayTimeLimit() { return false; }
bool ssSoundDriver::Command(int, void*, unsigned) { return false; }
bool ssSoundDriver::StepVariable(double, double*) { return true; }
bool ssSoundDriver::UsesVariableStep() { return false; }
void ssSoundDriver::FilterOutput(int, void**, unsigned) {}

void ssSoundDriver::SetError(int kind, std::string detail) {
    std::string text;
    switch (kind) {
    case kErrorNone: break;
    case kErrorFileOpen: text = "File open error: " + detail; break;
    case kErrorFileRead: text = "File read error: " + detail; break;
    case kErrorArchiveOpen: text = "Archive open error: " + detail; break;
    case kErrorArchiveNotFound: text = "Archive not found: " + detail; break;
    case kErrorInvalidFormat: text = "Invalid file format: " + detail; break;
    case kErrorUnsupported: text = "Unsupported file type: " + detail; break;
    case kErrorMemory: text = "Memory error"; break;
    case kErrorDllLoad: text = "Dll load error: " + detail; break;
    case kErrorText: text = std::move(detail); break;
    default: text = "Unknown error kind"; break;
    }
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
    return error_text_;
}
