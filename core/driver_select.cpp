// Driver selection: a title entry chooses
// its driver through the registry; the old driver and everything it
// registered go first, so chips of two drivers never share the mixer.
#include <memory>
#include <string>

#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "titles/driver_config.h"

bool ssSoundTask::OpenDriver(ssIfDriverConfig* entry) {
    ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    if (hooks_.screen_active) hooks_.screen_active(false);

    bool started = false;
    if (!entry) {
        ChangeDriver(std::function<ssSoundDriver*()>(), nullptr);
    } else {
        current_title_ = entry;
        const int total = entry->GetOption("total_mix", 256);
        // Made after the old driver is gone (its timers and chips with it).
        started = ChangeDriver(
            [&]() -> ssSoundDriver* {
                ssSoundDriver* driver = registry.CreateDriver(entry);
                if (driver) {
                    // Recordings are named after the first archive of the list.
                    if (auto* title = dynamic_cast<ssDriverConfig*>(entry)) wave_->SetBaseName(title->archive);
                }
                return driver;
            },
            entry, total);
    }

    if (hooks_.screen_active) hooks_.screen_active(true);
    return started;
}

void ssSoundTask::SetBindingLookup(BindingLookup lookup) {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    binding_lookup_ = std::move(lookup);
}
