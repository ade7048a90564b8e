// A file opened by itself (dropped, or named on the command line): the
// catalogue's binding for its extension gives it a driver. Apart from the
// driver selection, so that a program that opens only title entries (the
// renderer) links no title list.
#include <cctype>
#include <memory>
#include <string>

#include "core/catalogue.h"
#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/sound_driver.h"
#include "titles/driver_config.h"

namespace {

// The name part of a path (after the last separator of either kind).
std::string file_part(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension without the dot, ASCII letters in lower case; empty when the
// name has none.
std::string lower_extension(const std::string& path) {
    const std::string name = file_part(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The file name without directory and extension.
std::string stem(const std::string& path) {
    const std::string name = file_part(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool ssSoundTask::OpenFile(ssDriverConfig* entry, std::string* error, bool* selected) {
    if (selected) *selected = false;
    if (!entry) return false;
    const std::string ext = lower_extension(entry->archive);
    std::shared_ptr<ssIfDriverConfig> binding;
    if (!ext.empty()) {
        std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
        binding = binding_lookup_ ? binding_lookup_(ext) : GetCatalogue().FindBinding(ext);
    }
    if (!binding) {
        if (error) *error = ssSoundDriver::ErrorText(ssSoundDriver::kErrorUnsupported, file_part(entry->archive));
        return false;
    }

    // Under the mixing lock, so no slice runs the old driver while the entry
    // it may have been opened from is rebound.
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    entry->BindTo(std::move(binding));
    if (selected) *selected = true;
    const bool started = OpenDriver(entry);
    wave_->SetBaseName(stem(entry->archive));
    if (!started && error) *error = GetDriverErrorText();
    return started;
}
