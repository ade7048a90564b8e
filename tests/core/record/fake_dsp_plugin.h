// What the test plug-in saw, read by the tests through "fake_dsp_record".
#pragma once

extern "C" {

struct FakeDspRecord {
    int inits = 0;
    int quits = 0;
    int configs = 0;
    int calls = 0;
    int frames[8] = {};
    int bits = 0;
    int channels = 0;
    int rate = 0;
    void* parent_window = nullptr;
    void* library_handle = nullptr;
    void (*reenter)() = nullptr;  // called from inside ModifySamples
};

using FakeDspRecordFn = FakeDspRecord* (*)();

}  // extern "C"
