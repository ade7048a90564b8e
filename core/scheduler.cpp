// The scheduler: emulated time advances inside each generation step, cut at
// the due times of the registered timers. Both generators carry the fraction
// of a frame that a step's rounding leaves, so that the frames rendered keep
// pace with emulated time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"

namespace {

// A non-negative frame count from a double (huge or invalid values saturate).
unsigned to_frames(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= static_cast<double>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(x);
}

// Fixed steps in a row that may cover no frame before one is rendered.
constexpr unsigned kMaxEmptySteps = 64;

unsigned saturating_mul(unsigned a, unsigned b) {
    const uint64_t p = static_cast<uint64_t>(a) * b;
    return p > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                    : static_cast<unsigned>(p);
}

// A step of either generator: its end is `next`'s due time, or without
// timers a quarter of the request's `n` frames (the request is covered in
// shrinking steps); `next` becomes the pending timer and the clock moves
// to the end. The end, and the step's length in seconds.
struct Step {
    double target, dt;
};
Step begin_step(ssTimer* next, unsigned n, double rate, double& now, std::atomic<ssTimer*>& pending) {
    const double target = next ? next->due : now + static_cast<double>(n / 4) / rate;
    pending = next;
    const double dt = target - now;
    now = target;
    return {target, dt};
}

}  // namespace

// The senders of the real-chip and MIDI streams run beside the sound thread
// and need the processor while their audio is due. A step is often only a few
// frames long (a board's timer firing 20,000 times a second), so yielding
// after every step would cost more than the steps: the scheduler yields only
// while a stream is open, and then at most once per slice of real time.
void ssSoundTask::BeginYields() {
    streams_open_ = hooks_.stream_open && hooks_.stream_open();
}

void ssSoundTask::YieldToStreams() {
    if (!streams_open_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_yield_ < std::chrono::duration<double>(slice_seconds_)) return;
    last_yield_ = now;
    std::this_thread::yield();
}

void ssSoundTask::AddTimer(ssTimer* timer) { timers_.Add(timer); }

void ssSoundTask::RemoveTimer(ssTimer* timer) {
    timers_.Remove(timer);
    ssTimer* expected = timer;
    pending_.compare_exchange_strong(expected, nullptr);
}

void ssSoundTask::SetSpeedMode(int mode) {
    speed_mode_ = static_cast<uint8_t>(mode >= kSpeedNormal && mode <= kSpeedSilent ? mode : kSpeedNormal);
}

std::pair<int, int> ssSoundTask::GetSpeed() const {
    const int mode = speed_mode_;
    if (mode == kSpeedSlow) return {mode, settings_.effective_slow_pitch()};
    if (mode == kSpeedFast) return {mode, settings_.effective_fast_pitch()};
    return {mode, 1};
}

// Slow play multiplies the frames of a step; fast play divides them and keeps
// the remainder for the next step, so that steps shorter than the divisor
// (timers firing every few frames) still add up to output.
unsigned ssSoundTask::ApplySpeed(unsigned frames, int mode, int factor) {
    if (mode == kSpeedSlow) return saturating_mul(frames, static_cast<unsigned>(factor));
    if (mode != kSpeedFast) return frames;
    const uint64_t total = static_cast<uint64_t>(frames) + fast_rest_;
    const unsigned divisor = static_cast<unsigned>(factor);
    fast_rest_ = static_cast<unsigned>(total % divisor);
    return static_cast<unsigned>(total / divisor);
}

void ssSoundTask::FireTimer(ssTimer* timer) {
    bool ok = true;
    if (timer->fire_callback) ok = timer->fire_callback(timer->fire_context);
    timer->due += timer->period;
    if (timer->after_fire_callback) timer->after_fire_callback(timer->after_fire_context);
    if (ok && driver_) {
        const int id = timer->id;
        auto guard = driver_->LockGuard();
        driver_->OnTimer(id);
    }
}

void ssSoundTask::RenderAndMix(unsigned p, unsigned count) {
    if (p >= ring_frames_) return;
    count = std::min(count, ring_frames_ - p);
    if (count == 0) return;
    if (RenderChips(p, count)) MixChips(p, count);
}

// The start of a request of either generator: `n` clipped to the ring, the
// streams' yields begun, and the frames already covered in emulated time by
// an earlier capped step rendered first, without advancing the driver.
// Returns where the request's own frames start.
unsigned ssSoundTask::BeginRequest(unsigned& n) {
    n = std::min(n, ring_frames_);
    BeginYields();
    if (owed_ == 0 || n == 0) return 0;
    const unsigned k = std::min(owed_, n);
    owed_ -= k;
    if (hooks_.stream_advance) hooks_.stream_advance(k / static_cast<double>(rate_));
    RenderAndMix(0, k);
    YieldToStreams();
    n -= k;
    return k;
}

// Fires the timer the previous step reached, then every timer already past
// due (each may arm others). Returns the next timer.
ssTimer* ssSoundTask::StepStart() {
    for (;;) {
        if (ssTimer* reached = pending_.exchange(nullptr)) FireTimer(reached);
        ssTimer* next = timers_.Next();
        if (!next || !(next->due < now_)) return next;
        FireTimer(next);
        // Without a period the due time never moves: a timer that is still
        // past due after firing would fire again and again while emulated
        // time stands still. It fired once; now it is disarmed (its owner
        // may arm it again).
        if (!(next->period > 0.0) && next->due < now_) next->enabled = false;
    }
}

void ssSoundTask::Generate(unsigned n) {
    ReserveFrames(n);
    if (!driver_) return;
    // Every caller (the sound thread, the renderer, tests) steps a driver
    // that renders through StepVariable the same way.
    if (driver_->UsesVariableStep()) {
        GenerateVariable(n);
        return;
    }
    const double rate = rate_;
    const auto [mode, factor] = GetSpeed();
    unsigned empty_steps = 0;
    unsigned pos = BeginRequest(n);
    while (n > 0) {
        ssTimer* next = StepStart();
        const auto [target, dt] = begin_step(next, n, rate, now_, pending_);

        // Steps are rounded to whole frames, and what the rounding gains or
        // loses is carried to the next step: timers firing a few frames (or
        // less than a frame) apart would otherwise let the output run ahead
        // of emulated time or fall behind it, and a stream that a timer
        // feeds would play off its pitch. A step that covers no frame still
        // renders one, outside the carried count, when no timer is armed or
        // when it is the kMaxEmptySteps-th such step in a row (a timer that
        // stays due, or one far faster than the output), so that every
        // request ends.
        const double exact = dt * rate + carried_;
        unsigned s = to_frames(std::trunc(exact + rounding_));
        if (s == 0 && (!next || ++empty_steps >= kMaxEmptySteps)) {
            s = 1;
        } else if (s > 0) {
            // a saturated count carries no more than a frame
            carried_ = std::clamp(exact - static_cast<double>(s), -1.0, 1.0);
        } else {
            carried_ = exact;
        }
        if (s > 0) empty_steps = 0;
        const unsigned s0 = s;
        s = ApplySpeed(s, mode, factor);
        double step = dt;
        if (s > n) {
            owed_ = s - n;
            s = n;
            step = s0 / rate;
        }
        {
            auto guard = driver_->LockGuard();
            driver_->Update(step, rate);
        }
        if (hooks_.stream_advance) hooks_.stream_advance(s / rate);
        RenderAndMix(pos, s);
        timers_.SetNow(target);
        pos += s;
        n -= s;
        if (hooks_.stream_wake) hooks_.stream_wake();
        YieldToStreams();
    }
}

void ssSoundTask::GenerateVariable(unsigned n) {
    ReserveFrames(n);
    if (!driver_) return;
    const double rate = rate_;
    const auto [mode, factor] = GetSpeed();
    unsigned pos = BeginRequest(n);
    while (n > 0) {
        ssTimer* next = StepStart();
        const auto [target, dt] = begin_step(next, n, rate, now_, pending_);

        const double exact = dt * rate + carried_;
        unsigned s = to_frames(std::trunc(exact));
        carried_ = exact - std::trunc(exact);
        // Without any timer a request below 4 frames would cover nothing forever.
        if (s == 0 && !next) s = 1;
        if (s > n) {
            owed_ = s - n;
            s = n;
        }

        double remaining = s / rate;
        unsigned done = 0;
        bool last = false;
        do {
            double result[4] = {0.0, 0.0, 0.0, 0.0};
            {
                auto guard = driver_->LockGuard();
                driver_->StepVariable(remaining, result);
            }
            const double used = result[0];
            const double produced = used * rate + carried_;
            unsigned t = to_frames(std::trunc(produced));
            carried_ = produced - std::trunc(produced);
            t = ApplySpeed(t, mode, factor);
            // A driver that ran no time would be asked the same again
            // forever: count one frame so that the step ends.
            if (t == 0 && done < s && !(used > 0.0)) t = 1;
            if (t >= s - done) {
                owed_ = t - (s - done);
                t = s - done;
                last = true;
            } else if (mode == kSpeedFast) {
                remaining = (s - done - t) / rate;
            } else {
                remaining -= used;
            }
            done += t;
            if (hooks_.stream_advance) hooks_.stream_advance(t / rate);
            RenderAndMix(pos, t);
            pos += t;
            if (hooks_.stream_wake) hooks_.stream_wake();
            YieldToStreams();
        } while (!last && done < s);
        timers_.SetNow(target);
        n -= s;
    }
}
