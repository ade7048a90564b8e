// The player's process-wide sound task: it owns the settings, the current
// driver, the mixer lists, the scheduler state and the audio output, and runs
// the sound thread that renders one slice per tick.
//
// Locks, always taken in this order: the mixing lock (rendering and driver
// changes), then a driver's own lock (Update, OnTimer), then the timer-list
// lock; and the mixing lock before the WAV lock. All are re-entrant. The
// channel list has a small lock of its own that is never held while another
// is taken, so the screen can read it from its thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/chip_settings.h"
#include "core/lowpass.h"
#include "core/settings.h"
#include "core/sound_chip.h"
#include "core/timer.h"
#include "platform/sync.h"

class ssAudioOutput;
class ssIfDriverConfig;
class ssDriverConfig;
class ssSoundDriver;
class ssScreen;
class ssCatalogue;
class ssFolder;
class ssDriverInfo;
class ssFft;
class ssWaveRecorder;
class ssSoundTaskServer;
class ssIfFolder;
namespace plat {
class Window;
}

// Points where the other parts of the player plug into rendering. An empty
// hook is skipped. They are called on the sound thread
// inside the mixing lock unless noted.
struct ssSoundTaskHooks {
    // DSP plug-in: processes 16-bit stereo frames in place.
    std::function<void(int16_t* samples, unsigned frames)> dsp_process;
    // WAV recording: the block written to the ring, as one or two parts (the
    // second null when the block did not wrap). The recorder takes its own
    // (WAV) lock inside the mixing lock.
    std::function<void(const int16_t* first, size_t first_frames, const int16_t* second,
                       size_t second_frames)>
        wav_write;
    // Spectrum: the 32-bit stereo sum of the frames written, then a compute
    // request every `fft_skip` + 1 slices.
    std::function<void(const int32_t* samples, unsigned frames)> spectrum_feed;
    std::function<void()> spectrum_compute;
    // Screen: a slice was rendered; the screen's mode (0 selector, 3
    // transfer); the progress line of a long start.
    std::function<void()> screen_rendered;
    std::function<void(int mode)> screen_mode;
    std::function<void(const std::string& text, int done, int total)> screen_progress;
    // Command server (on its thread, inside the mixing lock): show a title
    // entry as the playing one, set the scrolling title line, add a line to
    // the message log, and open a file as a dropped one (the screen takes its
    // draw lock for that; the answer is the error shown, empty when the file
    // opened).
    std::function<void(ssIfFolder* node, ssDriverConfig* entry)> screen_show;
    std::function<void(const std::string& text)> screen_title;
    std::function<void(const std::string& text)> screen_message;
    std::function<std::string(const std::string& path)> screen_open_file;
    // Real-hardware streams (ROMEO/GIMIC and MIDI): the latency of the block
    // about to be rendered (seconds, each stream's own), the emulated time
    // each generation step covered, the wake-up of the sender after a step,
    // the flush after generation and the reset at a driver change.
    // True while either stream is open: only then does the scheduler give
    // the senders the processor between steps.
    std::function<bool()> stream_open;
    std::function<void(double romeo_seconds, double midi_seconds)> stream_latency;
    std::function<void(double seconds)> stream_advance;
    std::function<void()> stream_wake;
    std::function<void()> stream_flush;
    std::function<void()> stream_reset;
    // Driver change: close the WAV recording.
    std::function<void()> wav_close;
    // A WAV recording or an S98 log stopped by a write error (a full disk):
    // the text names the file and the cause. Called on the thread that met
    // the error (the sound thread, inside the mixing lock, for the WAV).
    std::function<void(const std::string& text)> recording_stopped;
    // Driver selection: the screen's active flag is cleared before a driver
    // change and set again afterwards (with ten full redraws).
    std::function<void(bool active)> screen_active;
};

class ssSoundTask : public ssUploadProgress {
public:
    // Speed modes of the scheduler.
    enum SpeedMode : uint8_t { kSpeedNormal = 0, kSpeedSlow = 1, kSpeedFast = 2, kSpeedSilent = 3 };
    static constexpr int kMaxOutputs = 8;

    // One chip added to the mixer, with a buffer per output that holds as
    // many frames as the largest request so far (at most a whole ring).
    struct MixerEntry {
        ssSoundChip* chip = nullptr;  // borrowed: the driver owns it
        int output_count = 0;
        uint16_t format[kMaxOutputs] = {};
        unsigned units_per_frame[kMaxOutputs] = {};
        std::vector<int16_t> buffer[kMaxOutputs];
    };

    // The single task, constructed (settings loaded) on first use.
    static ssSoundTask& GetInstance();
    // Destroys the task (the exit routine does it at process exit; tests do
    // it between cases). Every timer must be gone first.
    static void DestroyInstance();
    // The task when it exists, null otherwise (never constructs it).
    static ssSoundTask* InstanceIfCreated();

    // ---- life cycle -------------------------------------------------------
    // Opens the output, starts the tick timer and the sound thread. False
    // (after "device initialization failed.") when the output cannot be made;
    // nothing is left running then.
    bool Init(plat::Window* window);
    // Stops the tick timer and the sound thread, deletes the driver and closes
    // the output (the destructor does the same).
    void Shutdown();
    bool IsInitialised() const { return initialised_; }
    // Replaces the audio output before Init / OpenOutput (tests).
    void SetAudioOutput(std::unique_ptr<ssAudioOutput> output);
    ssAudioOutput* GetAudioOutput() { return output_.get(); }
    // Opens the output device and makes the ring (the audio part of Init).
    bool OpenOutput();
    // The same on the output SetAudioOutput gave, which it needs; links no
    // device (the renderer).
    bool OpenGivenOutput();
    // Re-derives the output rate, ring size, mix buffer and low-pass filter
    // from the settings (done at construction and by Init). A current driver
    // is dropped first, since its buffers follow the ring size.
    void ApplySettings();

    // ---- accessors --------------------------------------------------------
    ssSettings& GetSettings() { return settings_; }
    // What the chips take of the settings (engine choices, volumes,
    // interpolation, outside libraries), made from them as they are now:
    // drivers hand it to the chips they make.
    ssChipSettings GetChipSettings() const;
    plat::Window* GetWindow() { return window_; }
    ssScreen* GetScreen() { return screen_; }
    ssFft* GetFft() { return fft_.get(); }
    ssWaveRecorder& GetWaveRecorder() { return *wave_; }
    // The driver information panel the task owns for the life of the
    // program; drivers fill it in Open, the screen shows it.
    ssDriverInfo* GetDriverInfo() { return driver_info_.get(); }
    // The screen, created by the user interface and handed over here
    // (borrowed; null until then).
    void SetScreen(ssScreen* screen) { screen_ = screen; }
    // The current driver (null when none). A driver change deletes it, so a
    // thread that keeps the pointer while another thread may change drivers
    // holds the mixing lock meanwhile.
    ssSoundDriver* GetDriver() { return driver_; }
    // The current driver when its Open succeeded; null when there is none or
    // its Open failed. A failed driver stays current for its error text but
    // has no board behind it: whatever plays or stops a code (keys, commands)
    // asks for the driver here, so it never calls into one without chips.
    ssSoundDriver* GetReadyDriver() { return driver_ready_.load() ? driver_ : nullptr; }
    std::string GetDriverErrorText();
    // What the current driver opened without (missing or short members,
    // options it clamped): empty when there is no driver or nothing to say.
    std::vector<std::string> GetDriverWarnings();
    void SetTotalMix(int gain) { total_mix_.store(gain, std::memory_order_relaxed); }
    int GetTotalMix() const { return total_mix_.load(std::memory_order_relaxed); }
    void ResetPlayTime();
    double GetPlayTime();
    bool IsPlaying() const { return playing_.load(); }
    // Replaces every hook (the task starts with the WAV recorder and the
    // spectrum analyser wired in). To set one hook, change it through
    // GetHooks() under the mixing lock.
    void SetHooks(ssSoundTaskHooks hooks);
    ssSoundTaskHooks& GetHooks() { return hooks_; }
    plat::CriticalSection& GetMixingLock() { return mixing_lock_; }
    plat::CriticalSection& GetWavLock() { return wav_lock_; }

    // ---- long starts ------------------------------------------------------
    // A real chip's upload reports here (ssUploadProgress).
    void BeginProgress(const std::string& text, int total) override;
    void SetProgress(int done) override;
    // True once shutdown has asked the sound thread to quit.
    bool IsQuitRequested() const override;

    // ---- driver change ----------------------------------------------------
    // Under the mixing lock: stops and clears the ring, drops the mixer lists,
    // deletes the current driver, resets the scheduler; then makes `driver`
    // (owned from now on; null for none) current with gain `total_mix`, opens
    // it with `config` and starts output at once or, for a deferred start,
    // signals the sound thread. A driver whose Open fails stays current and
    // silent. True when output started or a deferred start was launched.
    // A driver built before the call registers its timers at once: build it
    // while no other driver runs, or use the factory form below.
    bool ChangeDriver(ssSoundDriver* driver, ssIfDriverConfig* config, int total_mix = 256);
    // The same with the driver made by `make` after the old driver is gone,
    // so that the new driver's timers never reach the old one (null: none).
    bool ChangeDriver(const std::function<ssSoundDriver*()>& make, ssIfDriverConfig* config,
                      int total_mix = 256);
    // The rest of a deferred start, which the sound thread runs when the
    // start event comes: the driver's FinishStart, then, as for a driver
    // that starts at once, the first slice rendered ahead of the play
    // cursor and the output started. A program without a sound thread (the
    // renderer) calls it itself after a driver change. False, doing
    // nothing, when no opened driver waits for it.
    bool FinishDeferredStart();

    // ---- driver selection (driver_select.cpp) -----------------------------
    // Selects and starts the driver the registry makes for the entry's family
    // and subtype; `total_mix` comes from the entry's option "total_mix"
    // (256). A null entry only stops and clears. True when output started or
    // a deferred start was launched. The entry stays borrowed: it must live
    // while it is the current title.
    bool OpenDriver(ssIfDriverConfig* entry);
    // Binds a file entry (its archive is the path) to the binding of its
    // lower-cased extension and opens it; false with nothing changed when the
    // extension has no binding. `error`, when given, receives why it did not
    // open: "Unsupported file type: NAME" for an extension no binding names,
    // else the driver's error text; `selected`, whether a driver was made
    // for it (the current driver is then the file's, opened or not).
    bool OpenFile(ssDriverConfig* entry, std::string* error = nullptr, bool* selected = nullptr);
    // The entry of the last OpenDriver with a non-null entry.
    ssIfDriverConfig* GetCurrentTitle() { return current_title_; }
    // Replaces the catalogue's bindings as the source of an extension's
    // binding (lower case, no dot; null result: none). Empty: the catalogue.
    using BindingLookup = std::function<std::shared_ptr<ssIfDriverConfig>(const std::string& ext)>;
    void SetBindingLookup(BindingLookup lookup);

    // ---- timers and scheduler --------------------------------------------
    void AddTimer(ssTimer* timer);
    void RemoveTimer(ssTimer* timer);
    ssTimerList& GetTimerList() { return timers_; }
    void SetSpeedMode(int mode);
    // The mode and its factor: `slow_pitch` when slow, `fast_pitch` when fast,
    // else 1.
    std::pair<int, int> GetSpeed() const;
    double GetNow() const { return now_; }
    unsigned GetOwedFrames() const { return owed_; }
    // Produce n frames into the mix buffer from frame 0, under the mixing lock;
    // a driver that uses the variable step goes through GenerateVariable.
    void Generate(unsigned n);
    void GenerateVariable(unsigned n);

    // ---- mixer ------------------------------------------------------------
    bool AddChip(ssSoundChip* chip);
    // Starts `chip` at the output rate (its Init(clock, rate, rest...)),
    // sets its first output's level and mixes it. Returns `chip`.
    template <typename Chip, typename Clock, typename... Rest>
    Chip* StartChip(Chip* chip, int level, Clock clock, Rest&&... rest) {
        chip->Init(clock, GetSettings().effective_sampling_rate(), std::forward<Rest>(rest)...);
        chip->SetVolume(0, 0, level);
        AddChip(chip);
        return chip;
    }
    void AddFilterChip(ssSoundChip* chip);
    void AddFilterChips(const std::vector<std::pair<ssSoundChip*, int>>& outputs);
    int GetChannelCount();
    ssChannelInfo* GetChannelInfo(int index);
    bool IsChannelMuted(int index);
    void SetChannelMute(int index, bool muted);
    ssSoundChip* GetChip(int n);
    size_t GetMixerEntryCount() const { return mixer_.size(); }
    const MixerEntry* GetMixerEntry(size_t n) const { return n < mixer_.size() ? &mixer_[n] : nullptr; }

    void SetLowPass(bool on);
    bool GetLowPass() const { return lowpass_on_; }
    const ssLowPass& GetLowPassFilter() const { return lowpass_; }

    // One slice into the ring, whole, under the mixing lock (the start of
    // output, tests): its pieces one after the other.
    void RenderSlice();
    // The times the device played past the last write end (each time, the
    // lost time was skipped). Any thread.
    uint64_t GetUnderrunCount() const { return underruns_.load(std::memory_order_relaxed); }
    // Render and mix steps of the scheduler, at frame position p of the slice.
    bool RenderChips(unsigned p, unsigned count);
    void MixChips(unsigned p, unsigned count);
    // The 32-bit stereo sum of the current slice (frame f at 2f, 2f + 1).
    const int32_t* GetMixBuffer() const { return mix_.data(); }
    // Frames the chip buffers and the mix hold now; they grow with the
    // requests, up to the ring.
    unsigned GetBufferFrames() const { return buffer_frames_; }
    // Converts `frames` frames of a 32-bit stereo sum to 16-bit stereo,
    // through the low-pass filter when it is on.
    void ConvertToOutput(const int32_t* source, int16_t* dest, unsigned frames);

    // ---- title catalogue (catalogue.cpp) ----------------------------------
    // The catalogue of titles, created on first use (the driver view shown
    // when folder_order is 0).
    ssCatalogue& GetCatalogue();
    // Starts a title reload on its own thread with the title settings;
    // forced ignores the caches. Ignored outside selector mode; a reload
    // that still runs gives a box. True when one was started.
    bool ReloadTitles(bool forced);
    // The root of the tree the view flag selects; the catalogue it belongs
    // to stays alive while the pointer is held.
    std::shared_ptr<ssFolder> GetFolderTree();
    void ToggleFolderView();

    // ---- command server (sound_task_server.cpp) ---------------------------
    // True while this player serves the command block (Init starts it when
    // this is the first running player).
    bool IsServingCommands() const;
    // True while the exit stops the command server, which waits for a client
    // still attached until it lets go (or dies), 5 s at most, then for the
    // command thread, 2 s at most each for it to take command 1 and to end.
    // Any thread.
    static bool IsStoppingCommandServer();
    // True while a client is attached to the block this player serves: the
    // exit will wait for it when it stops the command server. Any thread.
    static bool CommandClientAttached();

private:
    ssSoundTask();
    ~ssSoundTask();
    ssSoundTask(const ssSoundTask&) = delete;
    ssSoundTask& operator=(const ssSoundTask&) = delete;

    void WireDefaultHooks();
    // sound_task_init.cpp: Init's half of the shutdown.
    void StopStarted();
    void CloseDevices();
    void StartCommandServer();
    void StopCommandServer();
    // real_hardware.cpp: the ROMEO/GIMIC stream and the direct devices.
    void OpenRealHardware();
    void CloseRealHardware();
    void SoundThreadMain();
    void ClearDriverLocked();
    void ClearMixerLocked();
    // The start every opened driver gets: one slice rendered, output on.
    void StartOutputLocked();
    // mixer.cpp: a slice in pieces of about 10 ms of audio. Where the next
    // piece goes: its start in the ring (bytes), the frames up to the lead,
    // and whether the device has played past the last write end.
    struct PiecePlan {
        uint32_t size = 0, play = 0, start = 0;
        unsigned frames = 0;
        bool lost = false;
    };
    unsigned PieceFrames() const;
    bool PlanPiece(PiecePlan& plan);
    // Under the mixing lock: false when there is nothing to render into.
    bool BeginSlice();
    // One piece; false when the slice is done.
    bool RenderPiece();
    void EndSlice();
    // sound_task.cpp: the sound thread's slice, the mixing lock taken for
    // each piece and given up between them.
    void RenderTick();
    void FireTimer(ssTimer* timer);
    void RenderAndMix(unsigned p, unsigned count);
    unsigned BeginRequest(unsigned& n);
    ssTimer* StepStart();
    unsigned ApplySpeed(unsigned frames, int mode, int factor);
    void BeginYields();
    void YieldToStreams();
    void ReserveFrames(unsigned frames);

    // Settings and their derived output values.
    ssSettings settings_;
    int rate_ = 44100;
    unsigned ring_frames_ = 44100 * 8;
    double slice_seconds_ = 0.032;
    double lead_seconds_ = 0.512;

    // Window, output and collaborators (borrowed until their owners wire them).
    plat::Window* window_ = nullptr;
    std::unique_ptr<ssAudioOutput> output_;
    bool output_ready_ = false;
    ssScreen* screen_ = nullptr;
    std::unique_ptr<ssFft> fft_;
    std::unique_ptr<ssWaveRecorder> wave_;
    std::unique_ptr<ssDriverInfo> driver_info_;
    ssSoundTaskHooks hooks_;

    // Driver.
    ssSoundDriver* driver_ = nullptr;
    ssSoundDriver* deferred_driver_ = nullptr;  // opened, waiting for FinishStart
    std::atomic<bool> driver_ready_{false};     // the current driver's Open succeeded
    std::atomic<int> total_mix_{256};
    ssIfDriverConfig* current_title_ = nullptr;
    BindingLookup binding_lookup_;

    // Mixer.
    std::vector<MixerEntry> mixer_;
    struct ChannelRow {
        ssSoundChip* chip;
        int index;
        ssChannelInfo* info;
        bool muted;
    };
    std::mutex channel_mutex_;  // leaf lock: the screen reads the channel list
    std::vector<ChannelRow> channels_;
    struct FilterRow {
        ssSoundChip* chip;
        int output;
        int group_size;
    };
    std::vector<FilterRow> filters_;
    // The mix and the converted block, and every chip buffer, hold
    // buffer_frames_ frames: made as the requests need them, not a whole
    // ring up front (8 s of zeros per chip output would cost more than a
    // short render).
    unsigned buffer_frames_ = 0;
    std::vector<int32_t> mix_;
    std::vector<int16_t> block_;  // one converted block
    std::vector<void*> pointers_;
    bool lowpass_on_ = false;
    ssLowPass lowpass_;

    // Scheduler.
    ssTimerList timers_;
    double now_ = 0.0;
    std::atomic<uint8_t> speed_mode_{kSpeedNormal};  // set by the key handlers
    unsigned owed_ = 0;
    std::atomic<ssTimer*> pending_{nullptr};
    double carried_ = 0.0;
    unsigned fast_rest_ = 0;  // frames of fast play not yet given out
    double rounding_ = 0.5;
    bool streams_open_ = false;  // taken from stream_open at each request
    std::chrono::steady_clock::time_point last_yield_{};
    std::atomic<double> elapsed_{0.0};
    int fft_counter_ = 0;

    // Output ring.
    uint32_t write_end_ = 0;
    std::atomic<bool> playing_{false};
    // The slice under way: its frames still to come, whether it is silent
    // for the time limit, and a count of the slices begun.
    unsigned slice_left_ = 0;
    bool slice_over_limit_ = false;
    uint64_t slice_serial_ = 0;
    std::atomic<uint64_t> underruns_{0};
    bool underrun_said_ = false;  // for the current title

    // Threads.
    plat::CriticalSection mixing_lock_;
    plat::CriticalSection wav_lock_;
    plat::Event tick_event_;
    plat::Event quit_event_;
    plat::Event start_event_;
    std::atomic<bool> quit_requested_{false};
    plat::PeriodicTimer tick_timer_;
    plat::Thread sound_thread_;
    bool initialised_ = false;
    // Set by Init: Shutdown stops what Init started through these, so that
    // a program that never initialises links none of it.
    void (ssSoundTask::*stop_started_)() = nullptr;
    void (ssSoundTask::*close_devices_)() = nullptr;

    // Command server (with its thread).
    // Shared for its type-erased deleter: the task's destructor then needs
    // nothing of the server.
    std::shared_ptr<ssSoundTaskServer> server_;

    // Progress line of a long start.
    std::string progress_text_;
    int progress_total_ = 0;

    // Title catalogue; last, so that it (and a reload still running) goes
    // first.
    std::once_flag catalogue_once_;
    std::shared_ptr<ssCatalogue> catalogue_;  // shared: its type is complete only in catalogue.cpp
    // Waits for a reload of the catalogue still running (set with it).
    std::function<void()> wait_catalogue_reload_;
};

// The task's chip settings as they are now: what a driver hands the factory
// of each chip it makes.
inline ssChipSettings ssTaskChipSettings() { return ssSoundTask::GetInstance().GetChipSettings(); }
