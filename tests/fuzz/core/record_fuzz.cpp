// Fuzz target for the WAV and S98 writers against a sink that fills up: the
// input chooses the writer, whether the sink can seek, how many bytes it
// takes before it fails, and the writes. Whatever reached the sink must be a
// file that parses: a WAV header that matches its whole frames (or the
// streaming header), an S98 dump of whole commands with the waits it was
// given, ended by its mark when nothing failed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/record_sink.h"
#include "core/s98_writer.h"
#include "core/wave_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct SinkState {
  Bytes out;
  size_t capacity = 0;
  bool seekable = true;
  bool failed = false;
  bool discarded = false;
  bool closed = false;
};

class FillingSink final : public ssRecordSink {
 public:
  explicit FillingSink(SinkState* s) : s_(s) {}
  size_t Append(const void* data, size_t bytes) override {
    const size_t room = s_->capacity > s_->out.size() ? s_->capacity - s_->out.size() : 0;
    const size_t n = bytes < room ? bytes : room;
    if (n < bytes) s_->failed = true;
    s_->out.insert(s_->out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    return n;
  }
  bool WriteHeader(const void* header, size_t bytes) override {
    if (!s_->seekable) __builtin_trap();  // a pipe cannot go back
    if (s_->out.size() < bytes) return false;
    std::memcpy(s_->out.data(), header, bytes);
    return true;
  }
  bool Truncate(uint64_t size) override {
    if (!s_->seekable) __builtin_trap();
    if (size < s_->out.size()) s_->out.resize(static_cast<size_t>(size));
    return true;
  }
  bool Close() override {
    s_->closed = true;
    return true;
  }
  bool CanSeek() const override { return s_->seekable; }
  void Discard() override {
    s_->discarded = true;
    s_->out.clear();
  }
  std::string Error() const override { return "No space left on device"; }

 private:
  SinkState* s_;
};

uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void FuzzWave(FuzzedDataProvider& in, SinkState& sink) {
  static const std::vector<int16_t> samples(2 * 4096, 0x1234);
  ssWaveFile wav;
  const int rate = in.ConsumeIntegralInRange<int>(8000, 192000);
  if (!wav.Open(std::make_unique<FillingSink>(&sink), rate)) {
    check(sink.discarded && sink.out.empty() && !wav.IsOpen());
    return;
  }
  if (in.ConsumeBool()) wav.SetMaxDataBytes(in.ConsumeIntegral<uint32_t>());
  while (in.remaining_bytes() > 0 && wav.IsOpen()) {
    const size_t first = in.ConsumeIntegralInRange<size_t>(0, 4096);
    const size_t second = in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(0, 4096) : 0;
    const bool going = wav.Write(samples.data(), first, second ? samples.data() : nullptr, second);
    check(going == wav.IsOpen());
  }
  wav.Close();
  check(sink.closed && sink.out.size() >= ssWaveFile::kHeaderBytes);
  const uint32_t data = le32(sink.out, 40);
  check(le32(sink.out, 24) == static_cast<uint32_t>(rate));
  if (sink.seekable) {
    check(data == sink.out.size() - ssWaveFile::kHeaderBytes && data % 4 == 0);
    check(le32(sink.out, 4) == data + 36 && data == wav.DataBytes());
  } else {
    check(data == ssWaveFile::kUnknownSize && le32(sink.out, 4) == ssWaveFile::kUnknownSize);
  }
}

void FuzzS98(FuzzedDataProvider& in, SinkState& sink) {
  S98Writer log(4, 10, 1000);
  const int devices = in.ConsumeIntegralInRange<int>(0, 4);
  for (int d = 0; d < devices; ++d) log.AddDevice(in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), 0, 0);
  if (!log.Open(std::make_unique<FillingSink>(&sink))) {
    check(sink.discarded && !log.IsOpen());
    return;
  }
  const int count = log.DeviceCount();
  check(log.AddDevice(1, 1, 0, 0) == -1);
  // The waits the dump should carry: ticks counted while started, written
  // before each logged data write and at the close.
  uint64_t pending = 0, expected_waits = 0;
  bool started = false;
  while (in.remaining_bytes() > 0 && log.IsOpen()) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: {
        const int ticks = in.ConsumeIntegralInRange<int>(0, 300);
        for (int t = 0; t < ticks; ++t) log.OnTick();
        if (started) pending += static_cast<uint64_t>(ticks);
        break;
      }
      case 1:
        log.Start();
        started = true;
        break;
      default: {
        const int c = in.ConsumeIntegralInRange<int>(-2, 0x81);
        const int phase = in.ConsumeIntegral<uint8_t>();
        log.Write(c, phase, in.ConsumeIntegral<int>());
        if ((phase & 1) && c >= 0 && c < 0x80 && c / 2 < count) {
          expected_waits += pending;
          pending = 0;
        }
        break;
      }
    }
  }
  log.Close();
  expected_waits += pending;
  check(!log.IsOpen() && sink.closed);

  const Bytes& f = sink.out;
  const size_t dump = 32 + 16 * static_cast<size_t>(count);
  check(f.size() >= dump && std::memcmp(f.data(), "S983", 4) == 0);
  check(le32(f, 20) == dump && le32(f, 28) == static_cast<uint32_t>(count));
  uint64_t waits = 0;
  bool ended = false;
  size_t at = dump;
  while (at < f.size()) {
    check(!ended);  // nothing after the end mark
    const uint8_t b = f[at];
    if (b < 0x80) {
      check(at + 3 <= f.size() && b / 2 < count);  // a whole write to a known device
      at += 3;
    } else if (b == 0xFF) {
      ++waits;
      ++at;
    } else if (b == 0xFE) {
      uint64_t v = 0;
      int shift = 0;
      ++at;
      for (;;) {
        check(at < f.size() && shift < 35);
        v |= uint64_t(f[at] & 0x7F) << shift;
        shift += 7;
        if (!(f[at++] & 0x80)) break;
      }
      waits += v + 2;
    } else {
      check(b == 0xFD);
      ended = true;
      ++at;
    }
  }
  if (!sink.failed) check(ended && waits == expected_waits);
  else check(waits <= expected_waits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  SinkState sink;
  const bool wave = in.ConsumeBool();
  sink.seekable = wave ? in.ConsumeBool() : true;
  sink.capacity = in.ConsumeIntegralInRange<size_t>(0, 1 << 16);
  if (wave)
    FuzzWave(in, sink);
  else
    FuzzS98(in, sink);
  return 0;
}
