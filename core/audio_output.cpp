/*
 * Puts the platform audio device behind the ssAudioOutput interface, so that callers hold only the
 * abstract type. Most calls go straight to the one device the object owns; Rewind and GetPosition
 * first check that a ring exists.
 */
#include "core/audio_output.h"

#include "platform/audio_device.h"

namespace {

class DeviceAudioOutput final : public ssAudioOutput {
public:
    bool Open(int index, int rate) override { return device_.open(index, rate); }
    bool CreateBuffer(uint32_t bytes) override { return device_.create_buffer(bytes); }
    void Close() override { device_.close(); }
    uint32_t BufferBytes() const override { return device_.buffer_bytes(); }
    bool Play() override { return device_.play(); }
    void Stop() override { device_.stop(); }
    // Making the ring again puts the play position back to 0 (and silences it).
    void Rewind() override {
        // The ring keeps its size, so offsets worked out from BufferBytes still fit. Without a
        // ring, nothing is made.
        if (device_.has_buffer()) device_.create_buffer(device_.buffer_bytes());
    }
    bool GetPosition(uint32_t* play, uint32_t* write) const override {
        // On false, play and write are left unset, so the caller must test the result first.
        if (!device_.has_buffer()) return false;
        device_.get_position(play, write);
        return true;
    }
    bool Write(uint32_t offset, const void* data, uint32_t bytes) override {
        return device_.write(offset, data, bytes);
    }
    void Clear() override { device_.clear(); }
    std::string Error() const override { return device_.error(); }

private:
    plat::AudioDevice device_;
};

}  // namespace

std::unique_ptr<ssAudioOutput> ssMakeDeviceAudioOutput() { return std::make_unique<DeviceAudioOutput>(); }
