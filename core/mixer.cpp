// The mixer: chip outputs rendered into their buffers, summed with the title
// gain into a 32-bit stereo sum, converted to 16-bit stereo and written ahead
// of the play cursor of the output ring.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/audio_output.h"
#include "core/message_log.h"
#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"

namespace {

// 32-bit stereo formats take a whole stereo frame of 32-bit values; every
// other output gets the room of 16-bit stereo.
unsigned buffer_units_per_frame(uint16_t format) {
    return format == SS_OUTPUT_STEREO32 || format == SS_OUTPUT_STEREO32_MATRIX ? 4 : 2;
}

// Adds into a 32-bit sum value, saturating where the sum would overflow.
inline void accumulate(int32_t& sum, int64_t add) {
    const int64_t v = static_cast<int64_t>(sum) + add;
    sum = static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

inline int16_t clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// Gain of one output: title gain x chip level / 256, truncated toward zero.
// It is not cut to 16 bits (a title gain above unity with a loud chip level
// would wrap, even to a negative gain); it saturates far above any useful
// gain, where the products with 32-bit samples still fit in 64 bits.
constexpr int64_t kMaxGain = int64_t{1} << 24;
inline int64_t output_gain(int total_mix, int16_t level) {
    return std::clamp<int64_t>(static_cast<int64_t>(total_mix) * level / 256, -kMaxGain, kMaxGain);
}

template <typename Sample>
void mix_stereo(int32_t* mix, const Sample* in, unsigned count, int64_t g) {
    for (unsigned j = 0; j < count; ++j) {
        accumulate(mix[2 * j], g * in[2 * j]);
        accumulate(mix[2 * j + 1], g * in[2 * j + 1]);
    }
}

template <typename Sample>
void mix_matrix(int32_t* mix, const Sample* in, unsigned count, int64_t g0, int64_t g1, int64_t g2,
                int64_t g3) {
    for (unsigned j = 0; j < count; ++j) {
        const int64_t l = in[2 * j], r = in[2 * j + 1];
        accumulate(mix[2 * j], g0 * l + g2 * r);
        accumulate(mix[2 * j + 1], g1 * l + g3 * r);
    }
}

// side: 0 both, 1 left only, 2 right only.
template <typename Sample>
void mix_mono(int32_t* mix, const Sample* in, unsigned count, int64_t gl, int64_t gr, int side) {
    for (unsigned j = 0; j < count; ++j) {
        const int64_t x = in[j];
        if (side != 2) accumulate(mix[2 * j], gl * x);
        if (side != 1) accumulate(mix[2 * j + 1], gr * x);
    }
}

}  // namespace

bool ssSoundTask::AddChip(ssSoundChip* chip) {
    MixerEntry entry;
    entry.chip = chip;
    entry.output_count = std::clamp(chip->GetOutputCount(), 0, kMaxOutputs);
    for (int i = 0; i < entry.output_count; ++i) {
        const uint16_t format = chip->GetOutputFormat(i);
        entry.format[i] = format;
        entry.units_per_frame[i] = ssOutputUnitsPerFrame(format);
        entry.buffer[i].assign(static_cast<size_t>(buffer_frames_) * buffer_units_per_frame(format), 0);
    }
    std::lock_guard<std::mutex> guard(channel_mutex_);
    mixer_.push_back(std::move(entry));
    const int channels = chip->GetChannelCount();
    for (int i = 0; i < channels; ++i) channels_.push_back({chip, i, chip->GetChannelInfo(i), false});
    return true;
}

// Grows the mix, the block and every chip buffer to `frames` (at most the
// ring). What they held stays, and the new room is zero, as a buffer made
// whole at the start would read.
void ssSoundTask::ReserveFrames(unsigned frames) {
    frames = std::min(frames, ring_frames_);
    if (frames <= buffer_frames_) return;
    // Twice the room at least, so that a growing request grows a few times.
    const unsigned grown = std::min(ring_frames_, std::max(frames, 2 * buffer_frames_));
    buffer_frames_ = grown;
    if (mix_.size() < static_cast<size_t>(grown) * 2) mix_.resize(static_cast<size_t>(grown) * 2, 0);
    block_.resize(static_cast<size_t>(grown) * 2, 0);
    for (MixerEntry& e : mixer_)
        for (int i = 0; i < e.output_count; ++i)
            e.buffer[i].resize(static_cast<size_t>(grown) * buffer_units_per_frame(e.format[i]), 0);
}

void ssSoundTask::AddFilterChip(ssSoundChip* chip) { filters_.push_back({chip, 0, 1}); }

void ssSoundTask::AddFilterChips(const std::vector<std::pair<ssSoundChip*, int>>& outputs) {
    const int size = static_cast<int>(outputs.size());
    for (const auto& [chip, output] : outputs) filters_.push_back({chip, output, size});
}

int ssSoundTask::GetChannelCount() {
    std::lock_guard<std::mutex> guard(channel_mutex_);
    return static_cast<int>(channels_.size());
}

ssChannelInfo* ssSoundTask::GetChannelInfo(int index) {
    std::lock_guard<std::mutex> guard(channel_mutex_);
    if (index < 0 || static_cast<size_t>(index) >= channels_.size()) return nullptr;
    return channels_[index].info;
}

bool ssSoundTask::IsChannelMuted(int index) {
    std::lock_guard<std::mutex> guard(channel_mutex_);
    if (index < 0 || static_cast<size_t>(index) >= channels_.size()) return true;
    return channels_[index].muted;
}

void ssSoundTask::SetChannelMute(int index, bool muted) {
    std::lock_guard<std::mutex> guard(channel_mutex_);
    if (index < 0 || static_cast<size_t>(index) >= channels_.size()) return;
    ChannelRow& row = channels_[index];
    const uint64_t bit = uint64_t{1} << (row.index % 64);
    uint64_t mask = row.chip->GetMuteMask();
    mask = muted ? (mask | bit) : (mask & ~bit);
    row.chip->SetMuteMask(mask);
    row.muted = muted;
}

ssSoundChip* ssSoundTask::GetChip(int n) {
    std::lock_guard<std::mutex> guard(channel_mutex_);
    if (n < 0 || static_cast<size_t>(n) >= mixer_.size()) return nullptr;
    return mixer_[n].chip;
}

void ssSoundTask::SetLowPass(bool on) {
    std::lock_guard<plat::CriticalSection> guard(mixing_lock_);
    lowpass_on_ = on;
    if (on) lowpass_.Reset();
}

bool ssSoundTask::RenderChips(unsigned p, unsigned count) {
    ReserveFrames(static_cast<unsigned>(std::min<uint64_t>(uint64_t{p} + count, ring_frames_)));
    unsigned c = count;
    void* outputs[kMaxOutputs];
    for (MixerEntry& e : mixer_) {
        for (int i = 0; i < e.output_count; ++i) {
            const size_t offset = static_cast<size_t>(p) * e.units_per_frame[i];
            const size_t length = e.buffer[i].size();
            const size_t needed = offset + static_cast<size_t>(c) * e.units_per_frame[i];
            if (length < needed) c = length > offset ? static_cast<unsigned>((length - offset) / e.units_per_frame[i]) : 0;
            outputs[i] = e.buffer[i].data() + std::min(offset, length);
        }
        if (c > 0) e.chip->Render(outputs, c, static_cast<unsigned>(e.output_count));
    }
    if (c < 1) return false;

    // Filter groups: group-size consecutive rows; each row brings every output
    // of its chip.
    size_t row = 0;
    for (int group = 0; row < filters_.size(); ++group) {
        const size_t size = std::max(1, filters_[row].group_size);
        const size_t end = std::min(filters_.size(), row + size);
        pointers_.clear();
        for (size_t r = row; r < end; ++r) {
            for (MixerEntry& e : mixer_) {
                if (e.chip != filters_[r].chip) continue;
                for (int i = 0; i < e.output_count; ++i)
                    pointers_.push_back(e.buffer[i].data() + static_cast<size_t>(p) * e.units_per_frame[i]);
                break;
            }
        }
        if (driver_) driver_->FilterOutput(group, pointers_.data(), count);
        row = end;
    }
    return true;
}

void ssSoundTask::MixChips(unsigned p, unsigned count) {
    ReserveFrames(static_cast<unsigned>(std::min<uint64_t>(uint64_t{p} + count, ring_frames_)));
    // The mix has room for twice the ring, as the chips' buffers past their
    // end give nothing to add.
    const size_t end = 2 * (static_cast<size_t>(p) + count);
    if (end > 4 * static_cast<size_t>(ring_frames_)) return;
    if (end > mix_.size()) mix_.resize(end, 0);
    int32_t* mix = mix_.data() + 2 * static_cast<size_t>(p);
    std::fill(mix, mix + 2 * static_cast<size_t>(count), 0);
    const int total = total_mix_.load(std::memory_order_relaxed);
    for (MixerEntry& e : mixer_) {
        for (int i = 0; i < e.output_count; ++i) {
            const uint16_t format = e.chip->GetOutputFormat(i);
            const unsigned upf = ssOutputUnitsPerFrame(format);
            const size_t offset = static_cast<size_t>(p) * upf;
            if (offset + static_cast<size_t>(count) * upf > e.buffer[i].size()) continue;
            const int16_t* in16 = e.buffer[i].data() + offset;
            const int32_t* in32 = reinterpret_cast<const int32_t*>(in16);
            const int64_t g = output_gain(total, e.chip->GetVolume(i, 0));
            switch (format) {
            case SS_OUTPUT_STEREO16: mix_stereo(mix, in16, count, g); break;
            case SS_OUTPUT_MONO16: mix_mono(mix, in16, count, g, g, 0); break;
            case SS_OUTPUT_MONO16_LEFT: mix_mono(mix, in16, count, g, g, 1); break;
            case SS_OUTPUT_MONO16_RIGHT: mix_mono(mix, in16, count, g, g, 2); break;
            case SS_OUTPUT_MONO16_SPLIT:
                mix_mono(mix, in16, count, g, output_gain(total, e.chip->GetVolume(i, 1)), 0);
                break;
            case SS_OUTPUT_STEREO16_MATRIX:
            case SS_OUTPUT_STEREO32_MATRIX: {
                const int64_t g1 = output_gain(total, e.chip->GetVolume(i, 1));
                const int64_t g2 = output_gain(total, e.chip->GetVolume(i, 2));
                const int64_t g3 = output_gain(total, e.chip->GetVolume(i, 3));
                if (format == SS_OUTPUT_STEREO16_MATRIX)
                    mix_matrix(mix, in16, count, g, g1, g2, g3);
                else
                    mix_matrix(mix, in32, count, g, g1, g2, g3);
                break;
            }
            case SS_OUTPUT_STEREO32: mix_stereo(mix, in32, count, g); break;
            case SS_OUTPUT_MONO32: mix_mono(mix, in32, count, g, g, 0); break;
            case SS_OUTPUT_MONO32_LEFT: mix_mono(mix, in32, count, g, g, 1); break;
            case SS_OUTPUT_MONO32_RIGHT: mix_mono(mix, in32, count, g, g, 2); break;
            default: break;  // rendered but not mixed
            }
        }
    }
}

void ssSoundTask::ConvertToOutput(const int32_t* source, int16_t* dest, unsigned frames) {
    if (lowpass_on_) {
        for (unsigned j = 0; j < frames; ++j) {
            dest[2 * j] = lowpass_.Process(0, source[2 * j]);
            dest[2 * j + 1] = lowpass_.Process(1, source[2 * j + 1]);
        }
    } else {
        for (unsigned j = 0; j < 2 * frames; ++j) dest[j] = clamp16(source[j] >> 8);
    }
}

// ---- slices and their pieces --------------------------------------------------------
//
// A slice fills the ring from the last write end up to the lead ahead of the
// play cursor, in pieces of about 10 ms of audio. Each piece looks at the
// cursor again: when the device has played past the last write end (the
// board rendered slower than real time, or the thread did not run), the time
// it played unwritten is lost. That is an underrun: it is counted, said once
// per title in the message log, and the piece goes on from the write
// position without rendering the lost time, so a player behind real time
// never owes itself ever longer slices. The sound thread gives the mixing
// lock up between pieces (RenderTick).

namespace {
constexpr const char* kUnderrunMessage =
    "Sound underrun: this title renders slower than real time here, and the lost time is skipped";
}  // namespace

unsigned ssSoundTask::PieceFrames() const { return std::max(1u, static_cast<unsigned>(rate_ / 100)); }

bool ssSoundTask::PlanPiece(PiecePlan& plan) {
    const uint32_t size = output_->BufferBytes();
    if (size < 4) return false;
    uint32_t play = 0, write = 0;
    if (!output_->GetPosition(&play, &write)) return false;
    play %= size;
    write %= size;
    // A lead of a whole ring or more would wrap the target past the play
    // position; it is kept one frame short of the ring.
    const uint64_t ring_frames = size / 4;
    const uint64_t lead = std::min<uint64_t>(
        static_cast<uint64_t>(std::max(0.0, std::trunc(static_cast<double>(rate_) * lead_seconds_))), ring_frames - 1);
    const uint32_t target = static_cast<uint32_t>((play + 4 * lead) % size);
    const uint32_t f = write_end_ % size;
    // The last write end is still ahead of what the device plays: go on
    // from it. Otherwise the device has played past it.
    const bool keep = (target >= f && ((f >= write && play <= target) || play >= target)) ||
                      (target < f && f >= write && play >= target);
    plan.size = size;
    plan.play = play;
    plan.start = keep ? f : write;
    plan.lost = !keep;
    plan.frames = std::min<unsigned>(((target + size - plan.start) % size) / 4, ring_frames_);
    return true;
}

bool ssSoundTask::BeginSlice() {
    if (!driver_ || !output_ready_) return false;
    const double elapsed = elapsed_.load() + slice_seconds_;
    elapsed_ = elapsed;
    slice_over_limit_ = !driver_->NoPlayTimeLimit() && settings_.time_limit > 0 && elapsed > settings_.time_limit;
    PiecePlan plan;
    slice_left_ = PlanPiece(plan) ? plan.frames : 0;
    ++slice_serial_;
    return true;
}

void ssSoundTask::EndSlice() {
    if (fft_counter_ >= settings_.fft_skip) {
        if (hooks_.spectrum_compute) hooks_.spectrum_compute();
        fft_counter_ = 0;
    } else {
        ++fft_counter_;
    }
}

bool ssSoundTask::RenderPiece() {
    if (!driver_ || !output_ready_ || slice_left_ == 0) return false;
    PiecePlan plan;
    if (!PlanPiece(plan)) return false;
    if (plan.lost) {
        underruns_.fetch_add(1, std::memory_order_relaxed);
        if (!underrun_said_) {
            underrun_said_ = true;
            ssLogMessage(kUnderrunMessage);
        }
    }
    const unsigned k = std::min({plan.frames, slice_left_, PieceFrames()});
    if (k == 0) return false;
    const uint32_t size = plan.size, start = plan.start;
    ReserveFrames(k);

    if (hooks_.stream_latency) {
        const double latency = ((start + size - plan.play) % size) / 4 / static_cast<double>(rate_);
        hooks_.stream_latency(latency + settings_.romeo_delay / 1000.0, latency);
    }
    if (driver_->UsesVariableStep())
        GenerateVariable(k);
    else
        Generate(k);
    if (hooks_.stream_flush) hooks_.stream_flush();

    // The ring's two parts: up to its end, then from its start.
    const unsigned first = std::min<unsigned>(k, (size - start) / 4);
    const unsigned second = k - first;
    int16_t* block = block_.data();
    if (slice_over_limit_ || speed_mode_ == kSpeedSilent) {
        std::fill(block, block + 2 * static_cast<size_t>(k), 0);
    } else {
        const int32_t* source = mix_.data();
        ConvertToOutput(source, block, first);
        if (hooks_.dsp_process) hooks_.dsp_process(block, first);
        if (second > 0) {
            ConvertToOutput(source + 2 * static_cast<size_t>(first), block + 2 * static_cast<size_t>(first), second);
            if (hooks_.dsp_process) hooks_.dsp_process(block + 2 * static_cast<size_t>(first), second);
        }
    }
    if (output_->Write(start, block, 4 * k)) {
        std::lock_guard<plat::CriticalSection> wav_guard(wav_lock_);
        if (hooks_.wav_write)
            hooks_.wav_write(block, first, second ? block + 2 * static_cast<size_t>(first) : nullptr, second);
    }
    write_end_ = static_cast<uint32_t>((start + 4 * static_cast<uint64_t>(k)) % size);
    if (hooks_.spectrum_feed) hooks_.spectrum_feed(mix_.data(), k);
    slice_left_ -= k;
    return slice_left_ > 0 && plan.frames > k;
}

void ssSoundTask::RenderSlice() {
    if (!BeginSlice()) return;
    while (RenderPiece()) {
    }
    EndSlice();
}
