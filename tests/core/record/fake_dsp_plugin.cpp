// A DSP plug-in for the host's tests. One source, several plug-ins chosen by
// FAKE_DSP_KIND: 0 inverts every sample (and answers a different frame
// count), 1 refuses Init, 2 has no module 0, 3 lacks the entry point.
#include <cstdint>

#include "core/dsp_host.h"
#include "tests/core/record/fake_dsp_plugin.h"

namespace {

FakeDspRecord g_record;

int init(ssDspPluginModule* self) {
    ++g_record.inits;
    g_record.parent_window = self->parent_window;
    g_record.library_handle = self->library_handle;
    return FAKE_DSP_KIND == 1 ? 1 : 0;
}

int modify(ssDspPluginModule*, short* samples, int frames, int bits, int channels, int rate) {
    ++g_record.calls;
    g_record.frames[g_record.calls < 8 ? g_record.calls - 1 : 7] = frames;
    g_record.bits = bits;
    g_record.channels = channels;
    g_record.rate = rate;
    for (int i = 0; i < frames * channels; ++i)
        samples[i] = static_cast<short>(samples[i] == -32768 ? 32767 : -samples[i]);
    if (g_record.reenter) g_record.reenter();
    return frames / 2;  // the host must keep the block's length anyway
}

void quit(ssDspPluginModule*) { ++g_record.quits; }
void config(ssDspPluginModule*) { ++g_record.configs; }

char g_name[] = "inverter";
ssDspPluginModule g_module = {g_name, nullptr, nullptr, config, init, modify, quit, nullptr};

ssDspPluginModule* get_module(int index) {
    if (FAKE_DSP_KIND == 2) return nullptr;
    return index == 0 ? &g_module : nullptr;
}

[[maybe_unused]] ssDspPluginHeader g_header = {0x20, g_name, get_module, nullptr};

}  // namespace

extern "C" {

#if FAKE_DSP_KIND != 3
__attribute__((visibility("default"))) ssDspPluginHeader* winampDSPGetHeader2() { return &g_header; }
#endif

__attribute__((visibility("default"))) FakeDspRecord* fake_dsp_record() { return &g_record; }

}  // extern "C"
