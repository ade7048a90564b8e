// Base of every emulated sound chip, the codes of its output layouts and the
// per-channel display record the screen reads.
//
// Threads: Render runs on the sound thread; SetMuteMask / GetMuteMask come
// from the user interface; the screen thread reads the channel records while
// the sound thread renders. The mute mask and the numeric fields of the
// channel records are therefore relaxed atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Layout of one chip output's buffer and how the mixer adds it to the stereo
// sum. Gain k of an output is GetVolume(output, k) scaled by the title gain.
// The codes are single values, not flags; any other code (0 included) makes
// an output that is rendered but not mixed.
enum ssOutputFormat : uint16_t {
    SS_OUTPUT_NONE = 0x000,
    SS_OUTPUT_STEREO16 = 0x001,         // int16 l, r; both times gain 0
    SS_OUTPUT_MONO16 = 0x002,           // int16 x to both sides, gain 0
    SS_OUTPUT_MONO16_LEFT = 0x004,      // int16 x to the left, gain 0
    SS_OUTPUT_MONO16_RIGHT = 0x008,     // int16 x to the right, gain 0
    SS_OUTPUT_MONO16_SPLIT = 0x010,     // int16 x: left gain 0, right gain 1
    SS_OUTPUT_STEREO16_MATRIX = 0x020,  // int16 l, r: L += g0 l + g2 r, R += g1 l + g3 r
    SS_OUTPUT_STEREO32 = 0x040,         // int32 l, r; both times gain 0
    SS_OUTPUT_STEREO32_MATRIX = 0x080,  // int32 l, r; as STEREO16_MATRIX
    SS_OUTPUT_MONO32 = 0x100,           // int32 x to both sides, gain 0
    SS_OUTPUT_MONO32_LEFT = 0x200,      // int32 x to the left, gain 0
    SS_OUTPUT_MONO32_RIGHT = 0x400,     // int32 x to the right, gain 0
};

// Number of 16-bit units one frame of the format takes in an output buffer
// (1 for 16-bit mono, 2 for 16-bit stereo and 32-bit mono, 4 for 32-bit
// stereo); 2 for codes the mixer does not know.
unsigned ssOutputUnitsPerFrame(uint16_t format);

// A relaxed atomic that reads and writes like a plain field, for values the
// sound thread writes and the screen thread reads.
template <typename T>
class ssShared {
public:
    constexpr ssShared(T v = T()) : v_(v) {}
    ssShared(const ssShared& o) : v_(o.load()) {}
    ssShared& operator=(const ssShared& o) { store(o.load()); return *this; }
    ssShared& operator=(T v) { store(v); return *this; }
    operator T() const { return load(); }
    T load() const { return v_.load(std::memory_order_relaxed); }
    void store(T v) { v_.store(v, std::memory_order_relaxed); }
    T operator|=(T m) { return v_.fetch_or(m, std::memory_order_relaxed) | m; }
    T operator&=(T m) { return v_.fetch_and(m, std::memory_order_relaxed) & m; }

private:
    std::atomic<T> v_;
};

// Display record of one channel: chips fill it, the channel view reads it.
struct ssChannelInfo {
    // flags: where the channel goes and which meter pair its levels feed.
    static constexpr uint32_t kLeft = 0x80;        // reaches the left output
    static constexpr uint32_t kRight = 0x08;       // reaches the right output
    static constexpr uint32_t kFirstPair = 0x8000;  // levels go to the first meter pair
    static constexpr uint32_t kSecondPair = 0x800;  // (with kFirstPair clear) the second pair
    static constexpr uint32_t kBothPairs = 0xFFFF;
    static constexpr uint32_t kDefaultFlags = 0x8088;
    static constexpr uint8_t kKeyOnEvent = 0x80;   // status bit 7
    static constexpr uint8_t kDefaultNote = 57;    // A at 440 Hz
    static constexpr uint8_t kPanCentre = 10;      // 1 left .. 19 right
    static constexpr int kNameSize = 34;

    // Non-zero while the key is on; bit 7 is the key-on event (chips write
    // 255 when a note starts, the view clears the bit when it has taken the
    // event; at key-off chips keep only bit 7).
    ssShared<uint8_t> status{0};
    ssShared<uint8_t> note{kDefaultNote};  // semitones, 0..127
    ssShared<uint8_t> levels[4] = {0, 0, 0, 0};  // 0..127: first pair l, r; second pair l, r
    ssShared<uint8_t> pan{kPanCentre};
    ssShared<uint32_t> flags{kDefaultFlags};
    ssShared<uint32_t> hold_time{0};  // redraw ticks the view keeps the key on; 0 no hold
    ssShared<uint8_t> decay{0};       // non-zero: the meter sinks step by step
    ssShared<uint8_t> real_chip{0};   // output played by a real chip
    char name[kNameSize] = {};        // written at initialisation only

    // Back to the defaults above (name emptied).
    void Reset();
    // Name from the chip name and the channel number from 1: "%s Ch%d", or
    // with the given format (for example "%s #%d").
    void SetName(const char* chip, int number, const char* format = "%s Ch%d");
    // Note from a frequency in Hz (57 = 440 Hz), clamped to 0..127.
    void SetNoteFromFrequency(double hz);
    // Level bytes from a left and a right level, by the meter-pair rule.
    void SetLevels(int left, int right);
    // Level bytes from one level, on the sides the output flags name.
    void SetLevel(int level);
    // Key-on event and key-off as the chips write them.
    void KeyOn() { status = 255; }
    void KeyOff() { status &= kKeyOnEvent; }
};

class ssSoundChip {
public:
    virtual ~ssSoundChip();
    virtual int GetOutputCount() = 0;
    virtual ssOutputFormat GetOutputFormat(int output) = 0;
    // The base keeps one volume: the indices are ignored.
    virtual void SetVolume(int output, int gain, int level);
    // 256 = unity; negative levels invert the phase.
    virtual int16_t GetVolume(int output, int gain);
    virtual int GetChannelCount();
    virtual ssChannelInfo* GetChannelInfo(int channel);
    // Copies up to max_len bytes of the register area from start; returns the
    // bytes copied (0 when start lies beyond the area).
    virtual int DumpRegisters(uint8_t* dest, int max_len, int start);
    // outputs[i] is where frame 0 of output i goes, in its format's layout.
    virtual void Render(void** outputs, unsigned frames, unsigned output_count) = 0;
    virtual void SetMuteMask(uint64_t mask);
    virtual uint64_t GetMuteMask();
    virtual int GetRegisterAreaSize();
    virtual std::string GetName();
    virtual uint32_t GetClock();

protected:
    ssSoundChip() = default;
    ssSoundChip(const ssSoundChip&) = delete;
    ssSoundChip& operator=(const ssSoundChip&) = delete;

    std::atomic<uint64_t> mute_mask_{0};
    int register_area_size_ = 512;
    std::string name_;
    uint32_t clock_ = 0;
    std::atomic<uint16_t> volume_{256};
};
