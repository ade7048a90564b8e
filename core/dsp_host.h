// Host for one Winamp DSP plug-in (header version 2): a shared library that
// exports winampDSPGetHeader2 and works in place on the player's 16-bit
// output blocks before they reach the audio device and the WAV file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/library.h"

// The plug-in's binary interface, laid out as the published Winamp DSP
// interface lays it out (C structures, default calling convention). Window
// and library handles are opaque pointers here.
extern "C" {

struct ssDspPluginModule {
    char* description;
    void* parent_window;    // written by the host
    void* library_handle;   // written by the host
    void (*config)(ssDspPluginModule* self);  // never called by the host
    int (*init)(ssDspPluginModule* self);     // 0 on success
    // Works on frames x channels interleaved samples in place; answers the
    // number of frames it produced (the host keeps the block's length).
    int (*modify_samples)(ssDspPluginModule* self, short* samples, int frames, int bits,
                          int channels, int rate);
    void (*quit)(ssDspPluginModule* self);
    void* user_data;
};

struct ssDspPluginHeader {
    int version;  // 0x20 and up
    char* description;
    ssDspPluginModule* (*get_module)(int index);  // null past the last module
    int (*sf)(int key);  // headers of version 0x21 and up only; not used
};

using ssDspGetHeaderFn = ssDspPluginHeader* (*)();

}  // extern "C"

class ssDspHost {
public:
    static constexpr const char* kEntryPoint = "winampDSPGetHeader2";

    // The single host, created on first use; it loads the library that the
    // profile's [config] "dsp" names (none when the key is empty).
    static ssDspHost* GetInstance();
    // Frees the library and forgets the single instance (which the caller
    // then owns and deletes).
    static ssDspHost* Unload();

    ssDspHost() = default;
    ~ssDspHost();
    ssDspHost(const ssDspHost&) = delete;
    ssDspHost& operator=(const ssDspHost&) = delete;

    // Loads the plug-in library; enabled when it exports the entry point.
    // An empty path leaves the host disabled.
    bool Load(const std::string& path);
    // Initialises module 0 for the output format; a refusal disables the
    // host and frees the library.
    void Init(int channels, int bits, int rate, void* parent_window = nullptr);
    // Passes one part of a ring block (interleaved 16-bit stereo) to the
    // module; the block keeps its length whatever the module answers.
    void Process(int16_t* samples, int frames);
    // A block locked as two parts of the ring, processed as two calls.
    void ProcessBlock(int16_t* first, int first_frames, int16_t* second, int second_frames);
    void Quit();

    bool IsEnabled() const { return enabled_; }

private:
    void Disable();

    plat::Library library_;
    ssDspGetHeaderFn get_header_ = nullptr;
    ssDspPluginHeader* header_ = nullptr;
    ssDspPluginModule* module_ = nullptr;
    bool enabled_ = false;
    bool initialised_ = false;
    bool busy_ = false;
    int16_t channels_ = 0;
    int16_t bits_ = 0;
    int rate_ = 0;
};
