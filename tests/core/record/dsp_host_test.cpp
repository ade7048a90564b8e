/*
 * Runs the DSP host against small plug-ins and checks what happens to a block of samples and what
 * the plug-in saw. A test loads a plug-in, calls Init and passes blocks through Process or
 * ProcessBlock; samples change only between a successful Init and Quit. PluginRecord opens the
 * same library again to read the plug-in's own counters.
 */
#include "core/dsp_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/library.h"
#include "platform/profile.h"
#include "tests/core/record/fake_dsp_plugin.h"

namespace {

// The test plug-ins built beside this test.
const char* const kInvert = FAKE_DSP_INVERT;
// The refusals come at different steps: the first loads but its init answers 1, the second has a
// header but no module, and the third lacks the entry point, so Load itself fails.
const char* const kInitFails = FAKE_DSP_INIT_FAILS;
const char* const kNoModule = FAKE_DSP_NO_MODULE;
const char* const kNoExport = FAKE_DSP_NO_EXPORT;

// The record of a plug-in, reached through a second reference to it.
class PluginRecord {
public:
    explicit PluginRecord(const char* path) : lib_(path) {
        auto fn = lib_.function<FakeDspRecordFn>("fake_dsp_record");
        rec_ = fn ? fn() : nullptr;
        // The loader keeps one copy of a library per process, so this is the record the host's
        // plug-in writes to, and counts from an earlier test could still be in it.
        if (rec_) *rec_ = FakeDspRecord{};
    }
    FakeDspRecord* operator->() { return rec_; }
    bool ok() const { return rec_ != nullptr; }

private:
    plat::Library lib_;
    FakeDspRecord* rec_ = nullptr;
};

// Twelve samples make six stereo frames. -32768 has no positive counterpart in 16 bits, so its
// inversion is 32767.
std::vector<int16_t> Block() { return {1, -2, 300, -400, 32767, -32768, 7, 8, 9, 10, 0, 0}; }
std::vector<int16_t> Inverted() { return {-1, 2, -300, 400, -32767, 32767, -7, -8, -9, -10, 0, 0}; }

TEST(DspHost, WithoutAUsablePluginBlocksPassUnchanged) {
    for (const char* path : {"", "/nonexistent/plugin.so", kNoExport}) {
        ssDspHost host;
        EXPECT_FALSE(host.Load(path)) << path;
        host.Init(2, 16, 44100);
        auto block = Block();
        host.Process(block.data(), 6);
        host.Quit();
        EXPECT_FALSE(host.IsEnabled());
        EXPECT_EQ(block, Block()) << path;
    }
}

TEST(DspHost, RefusingPluginsLeaveTheOutputAlone) {
    for (const char* path : {kInitFails, kNoModule}) {
        PluginRecord rec(path);
        ASSERT_TRUE(rec.ok()) << path;
        ssDspHost host;
        EXPECT_TRUE(host.Load(path));
        host.Init(2, 16, 44100);
        EXPECT_FALSE(host.IsEnabled()) << path;
        auto block = Block();
        host.Process(block.data(), 6);
        host.Quit();
        EXPECT_EQ(block, Block());
        EXPECT_EQ(rec->calls, 0);
        // A module that was not initialised successfully gets no quit call either.
        EXPECT_EQ(rec->quits, 0);
    }
}

TEST(DspHost, PluginChangesTheOutputInPlace) {
    PluginRecord rec(kInvert);
    ASSERT_TRUE(rec.ok());
    ssDspHost host;
    ASSERT_TRUE(host.Load(kInvert));

    // Nothing reaches the module before it is initialised.
    auto block = Block();
    host.Process(block.data(), 6);
    EXPECT_EQ(block, Block());
    EXPECT_EQ(rec->calls, 0);

    int window = 0;
    host.Init(2, 16, 48000, &window);
    ASSERT_TRUE(host.IsEnabled());
    EXPECT_EQ(rec->inits, 1);
    EXPECT_EQ(rec->parent_window, &window);
    EXPECT_NE(rec->library_handle, nullptr);

    // A block that wraps the ring goes as two calls with their own lengths;
    // the module answers half the frames, and still the whole block counts.
    block = Block();
    // Four stereo frames are samples 0 to 7, so the second part begins at sample 8.
    host.ProcessBlock(block.data(), 4, block.data() + 8, 2);
    EXPECT_EQ(block, Inverted());
    ASSERT_EQ(rec->calls, 2);
    EXPECT_EQ(rec->frames[0], 4);
    EXPECT_EQ(rec->frames[1], 2);
    EXPECT_EQ(rec->bits, 16);
    EXPECT_EQ(rec->channels, 2);
    EXPECT_EQ(rec->rate, 48000);

    host.Quit();
    EXPECT_EQ(rec->quits, 1);
    EXPECT_EQ(rec->configs, 0);
    block = Block();
    host.Process(block.data(), 6);
    EXPECT_EQ(block, Block());
}

// Globals, because reenter is a plain function pointer and its lambda can capture nothing.
ssDspHost* g_reentry_host = nullptr;
std::vector<int16_t> g_reentry_block;

TEST(DspHost, ModuleIsNotEnteredTwice) {
    PluginRecord rec(kInvert);
    ASSERT_TRUE(rec.ok());
    ssDspHost host;
    ASSERT_TRUE(host.Load(kInvert));
    host.Init(2, 16, 44100);
    g_reentry_host = &host;
    g_reentry_block = Block();
    // Runs inside the module's own call: the inner Process has to return with its block untouched,
    // which leaves calls at 1.
    rec->reenter = [] { g_reentry_host->Process(g_reentry_block.data(), 6); };
    auto block = Block();
    host.Process(block.data(), 6);
    rec->reenter = nullptr;
    EXPECT_EQ(rec->calls, 1);
    EXPECT_EQ(block, Inverted());
    EXPECT_EQ(g_reentry_block, Block());
}

TEST(DspHost, SingleInstanceLoadsThePluginNamedInTheProfile) {
    namespace fs = std::filesystem;
    const fs::path ini = fs::temp_directory_path() / ("mirl_dsp_" + std::to_string(::getpid()) + ".ini");
    std::ofstream(ini) << "[config]\ndsp=" << kInvert << "\n";
    // The path has to be set before the first GetInstance, which loads the plug-in named there.
    plat::set_app_profile_path(ini.string());

    ssDspHost* host = ssDspHost::GetInstance();
    EXPECT_EQ(ssDspHost::GetInstance(), host);
    EXPECT_TRUE(host->IsEnabled());
    host->Init(2, 16, 44100);
    auto block = Block();
    host->Process(block.data(), 6);
    EXPECT_EQ(block, Inverted());
    host->Quit();

    // Unload frees the library: the host that remains does nothing.
    EXPECT_EQ(ssDspHost::Unload(), host);
    EXPECT_FALSE(host->IsEnabled());
    block = Block();
    host->Process(block.data(), 6);
    EXPECT_EQ(block, Block());
    // Unload hands the host back to the caller, who has to delete it; a second Unload has nothing
    // left and answers null.
    delete host;
    EXPECT_EQ(ssDspHost::Unload(), nullptr);
    fs::remove(ini);
    plat::set_app_profile_path("");
}

}  // namespace
