/*
 * Passes output blocks through one loaded plug-in library. Load finds the entry point, Init asks
 * it for module 0 and starts that module, and Process then hands it samples until Quit. enabled_
 * means that a library with the entry point is loaded, initialised_ that its module has been
 * started. Process depends on the second, so blocks stay unchanged until Init has succeeded.
 */
#include "core/dsp_host.h"

#include "platform/profile.h"

namespace {

ssDspHost* g_instance = nullptr;

}  // namespace

ssDspHost* ssDspHost::GetInstance() {
    if (!g_instance) {
        g_instance = new ssDspHost;
        g_instance->Load(plat::profile_get_string("config", "dsp", ""));
    }
    return g_instance;
}

ssDspHost* ssDspHost::Unload() {
    ssDspHost* host = g_instance;
    // With the pointer cleared, the next GetInstance builds a fresh host and reads the profile
    // again.
    g_instance = nullptr;
    if (host) host->Disable();
    return host;
}

ssDspHost::~ssDspHost() { Disable(); }

void ssDspHost::Disable() {
    enabled_ = false;
    initialised_ = false;
    // These pointers lead into the library, so they are dropped before it is freed.
    module_ = nullptr;
    header_ = nullptr;
    get_header_ = nullptr;
    library_.free();
}

bool ssDspHost::Load(const std::string& path) {
    Disable();
    if (path.empty() || !library_.load(path)) return false;
    get_header_ = library_.function<ssDspGetHeaderFn>(kEntryPoint);
    if (!get_header_) {
        library_.free();
        return false;
    }
    enabled_ = true;
    return true;
}

void ssDspHost::Init(int channels, int bits, int rate, void* parent_window) {
    if (!enabled_ || initialised_) return;
    header_ = get_header_();
    module_ = (header_ && header_->get_module) ? header_->get_module(0) : nullptr;
    // A plug-in without module 0, or whose module cannot process, refuses.
    if (!module_ || !module_->init || !module_->modify_samples) {
        Disable();
        return;
    }
    // Both fields are filled before init runs, since the module may read them there.
    module_->library_handle = library_.native_handle();
    module_->parent_window = parent_window;
    if (module_->init(module_) != 0) {
        Disable();
        return;
    }
    channels_ = static_cast<int16_t>(channels);
    bits_ = static_cast<int16_t>(bits);
    rate_ = rate;
    initialised_ = true;
}

void ssDspHost::Process(int16_t* samples, int frames) {
    // The busy flag keeps a module that pumps messages or calls back from
    // being entered twice; a module not yet initialised is never called.
    if (!initialised_ || busy_ || !samples || frames <= 0) return;
    busy_ = true;
    module_->modify_samples(module_, samples, frames, bits_, channels_, rate_);
    busy_ = false;
}

void ssDspHost::ProcessBlock(int16_t* first, int first_frames, int16_t* second, int second_frames) {
    Process(first, first_frames);
    Process(second, second_frames);
}

void ssDspHost::Quit() {
    if (!initialised_) return;
    if (module_->quit) module_->quit(module_);
    // enabled_ and the library stay as they are, so a later Init can start the module again.
    initialised_ = false;
}
