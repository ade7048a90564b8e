#include "core/wave_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

void put_le16(uint8_t* out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

void put_le32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

// The samples are stored little-endian; on a big-endian host they would need
// swapping, which no supported host needs.
static_assert(std::endian::native == std::endian::little, "WAV data is written as in memory");

class FileSink final : public ssWaveSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    ~FileSink() override { Close(); }

    size_t Append(const void* data, size_t bytes) override {
        const auto* p = static_cast<const uint8_t*>(data);
        size_t done = 0;
        while (done < bytes) {
            ssize_t n = ::write(fd_, p + done, bytes - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

    bool WriteHeader(const void* header, size_t bytes) override {
        const auto* p = static_cast<const uint8_t*>(header);
        size_t done = 0;
        while (done < bytes) {
            ssize_t n = ::pwrite(fd_, p + done, bytes - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    bool Truncate(uint64_t size) override {
        return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
    }

    bool Close() override {
        if (fd_ < 0) return true;
        bool ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<ssWaveSink> ssOpenWaveFileSink(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<FileSink>(fd);
}

// ---- ssWaveFile ---------------------------------------------------------

std::string ssWaveFile::MakeName(const std::string& dir, const std::string& base, int code) {
    std::string stem = base.substr(0, base.find(','));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<uint32_t>(code));
    return dir + "/" + stem + "_" + hex + ".wav";
}

void ssWaveFile::BuildHeader(uint8_t* out, int rate, uint32_t data_bytes, bool complete) {
    std::memset(out, 0, kHeaderBytes);
    std::memcpy(out + 0, "RIFF", 4);
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    std::memcpy(out + 36, "data", 4);
    if (!complete) return;
    const uint32_t r = static_cast<uint32_t>(rate);
    put_le32(out + 4, data_bytes + 36);
    put_le32(out + 16, 16);          // fmt chunk length
    put_le16(out + 20, 1);           // PCM
    put_le16(out + 22, 2);           // channels
    put_le32(out + 24, r);           // frames per second
    put_le32(out + 28, r * kFrameBytes);  // bytes per second
    put_le16(out + 32, kFrameBytes);      // block alignment
    put_le16(out + 34, 16);               // bits per sample
    put_le32(out + 40, data_bytes);
}

bool ssWaveFile::Open(const std::string& path, int rate) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    Finish();
    auto sink = ssOpenWaveFileSink(path);
    if (!sink) return false;
    return Open(std::move(sink), rate);
}

bool ssWaveFile::Open(std::unique_ptr<ssWaveSink> sink, int rate) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    Finish();
    if (!sink) return false;
    uint8_t header[kHeaderBytes];
    BuildHeader(header, rate, 0, false);
    if (sink->Append(header, kHeaderBytes) != kHeaderBytes) {
        sink->Close();
        return false;
    }
    sink_ = std::move(sink);
    data_bytes_ = 0;
    rate_ = rate;
    return true;
}

bool ssWaveFile::Append(const int16_t* samples, size_t frames) {
    if (!sink_ || !samples || frames == 0) return sink_ != nullptr;
    const uint64_t room = max_data_bytes_ - data_bytes_;
    const uint64_t wanted = static_cast<uint64_t>(frames) * kFrameBytes;
    const size_t bytes = static_cast<size_t>(wanted < room ? wanted : room);
    const size_t written = bytes ? sink_->Append(samples, bytes) : 0;
    // Count only whole frames; a frame cut by the error is dropped on close.
    data_bytes_ += static_cast<uint32_t>(written / kFrameBytes * kFrameBytes);
    if (written != bytes || wanted > room) {
        Finish();
        return false;
    }
    return true;
}

void ssWaveFile::Write(const int16_t* first, size_t first_frames, const int16_t* second,
                       size_t second_frames) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    if (!sink_) return;
    if (Append(first, first_frames)) Append(second, second_frames);
}

void ssWaveFile::Finish() {
    if (!sink_) return;
    uint8_t header[kHeaderBytes];
    BuildHeader(header, rate_, data_bytes_, true);
    sink_->Truncate(static_cast<uint64_t>(kHeaderBytes) + data_bytes_);
    sink_->WriteHeader(header, kHeaderBytes);
    sink_->Close();
    sink_.reset();
}

void ssWaveFile::Close() {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    Finish();
}

bool ssWaveFile::IsOpen() const {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return sink_ != nullptr;
}

uint32_t ssWaveFile::DataBytes() const {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return data_bytes_;
}

void ssWaveFile::SetMaxDataBytes(uint32_t bytes) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    bytes = bytes / kFrameBytes * kFrameBytes;
    max_data_bytes_ = bytes < kMaxDataBytes ? bytes : kMaxDataBytes;
}

// ---- ssWaveRecorder -----------------------------------------------------

void ssWaveRecorder::Configure(std::string dir, int rate) {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    dir_ = std::move(dir);
    rate_ = rate;
}

void ssWaveRecorder::SetBaseName(std::string base) {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    base_ = std::move(base);
}

void ssWaveRecorder::OpenForCode() {
    name_ = ssWaveFile::MakeName(dir_, base_, code_);
    file_.Open(name_, rate_);
}

bool ssWaveRecorder::ToggleWaveOutput() {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    on_ = !on_;
    if (!on_) {
        file_.Close();
    } else if (playing_) {
        OpenForCode();
    }
    return on_;
}

bool ssWaveRecorder::IsWaveOutputOn() const {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    return on_;
}

void ssWaveRecorder::SetWaveOutput(bool playing, int code) {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    playing_ = playing;
    file_.Close();
    if (!playing) return;
    code_ = code;
    if (on_) OpenForCode();
}

void ssWaveRecorder::OnDriverChange() {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    playing_ = false;
    file_.Close();
}

std::string ssWaveRecorder::CurrentName() const {
    std::lock_guard<plat::CriticalSection> guard(file_.Lock());
    return name_;
}
