// The looping 16-bit stereo ring the sound task writes ahead of the play
// cursor. The player uses the platform audio device; tests put a ring of
// their own in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ssAudioOutput {
public:
    virtual ~ssAudioOutput() = default;
    // Opens output device `index` (outside the device list: the default
    // device) at `rate` Hz, 16-bit stereo.
    virtual bool Open(int index, int rate) = 0;
    // Makes the ring of `bytes` bytes, filled with silence.
    virtual bool CreateBuffer(uint32_t bytes) = 0;
    virtual void Close() = 0;
    virtual uint32_t BufferBytes() const = 0;
    // Starts looping playback at the current play position / stops it.
    virtual bool Play() = 0;
    virtual void Stop() = 0;
    // Moves the play position to 0 (the ring must be stopped).
    virtual void Rewind() = 0;
    // Byte offsets: play is the next byte the device takes, write the first
    // byte that may safely be written.
    virtual bool GetPosition(uint32_t* play, uint32_t* write) const = 0;
    // Copies bytes into the ring at offset, wrapping at its end.
    virtual bool Write(uint32_t offset, const void* data, uint32_t bytes) = 0;
    // Fills the whole ring with silence.
    virtual void Clear() = 0;
    // Why the last Open or CreateBuffer failed, for the user; empty when
    // the output has nothing to say.
    virtual std::string Error() const { return {}; }
};

// The platform audio device as the sound task's output.
std::unique_ptr<ssAudioOutput> ssMakeDeviceAudioOutput();
