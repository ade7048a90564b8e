// Hash of the frames an fmx chip renders inside its ssFMX host, taken the
// ways the adaptors take them: straight from the chip's Generate, frame by
// frame through the host (the busy-time ring first), or as the runs of
// equal frames a render takes from the host.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/frame_hash.h"

namespace fmx_test {

template <class Host>
class GoldenRecorder {
public:
    using Frame = typename Host::frame;

    explicit GoldenRecorder(Host& host) : host_(host) {}

    // count frames from one Generate call.
    void Generate(uint32_t count)
    {
        std::vector<Frame> frames(count);
        host_.FmxChip().Generate(frames.data(), count);
        for (const Frame& f : frames)
            hash_.AddFrame(f);
    }
    // count frames through the host: the ring's first, then new ones.
    void Next(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            Frame f;
            host_.NextFrame(f);
            hash_.AddFrame(f);
        }
    }
    // count frames as a render takes them: runs of equal frames, the ring's
    // first.
    void Runs(uint32_t count)
    {
        typename Host::Frames frames(host_, count);
        for (uint32_t done = 0; done < count;) {
            const int32_t* value;
            const uint32_t n = frames.Take(count - done, value);
            Frame f;
            std::copy(value, value + Frame::kCount, f.data);
            for (uint32_t i = 0; i < n; ++i)
                hash_.AddFrame(f);
            done += n;
        }
    }
    // A value read from the chip (a status byte).
    void Add(uint32_t word) { hash_.Add(word); }
    uint64_t Hash() const { return hash_.Value(); }

private:
    Host& host_;
    mirl_test::FrameHash hash_;
};

} // namespace fmx_test
