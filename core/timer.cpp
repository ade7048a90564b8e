/*
 * Keeps the registered timers that a scheduler chooses among by due time. A timer enters and
 * leaves through its own constructor and destructor: directly when it was given a list, otherwise
 * through the function pointers held in g_home. The lists hold bare pointers and own nothing, so
 * it is the destructor that keeps them free of dead timers.
 */
#include "core/timer.h"

#include <algorithm>

namespace {
ssTimerHome g_home;
}  // namespace

ssTimerHome ssSetTimerHome(ssTimerHome home) {
    const ssTimerHome previous = g_home;
    g_home = home;
    return previous;
}

ssTimer::ssTimer(int timer_id) : id(timer_id), list_(nullptr) {
    // The home is looked up now, so a timer made before one is installed is not listed later.
    if (g_home.add) g_home.add(this);
}

ssTimer::ssTimer(int timer_id, ssTimerList* list) : id(timer_id), list_(list) {
    if (list_) list_->Add(this);
}

ssTimer::~ssTimer() {
    if (list_)
        list_->Remove(this);
    else if (g_home.remove)
        g_home.remove(this);
}

void ssTimerList::Add(ssTimer* timer) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) timers_.push_back(timer);
}

void ssTimerList::Remove(ssTimer* timer) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    // A timer that is not listed leaves the vector unchanged.
    timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

ssTimer* ssTimerList::Next() {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    ssTimer* best = nullptr;
    for (ssTimer* t : timers_) {
        // The strict comparison settles ties: with due times 0.2, 0.1 and 0.1 the second timer
        // wins.
        if (t->enabled && (!best || t->due < best->due)) best = t;
    }
    return best;
}

ssTimer* ssTimerList::Last() {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    ssTimer* best = nullptr;
    for (ssTimer* t : timers_) {
        if (t->enabled && (!best || t->due > best->due)) best = t;
    }
    return best;
}

void ssTimerList::ResetAll() {
    for (ssTimer* t : timers_) {
        t->current = 0.0;
        t->due = t->period;
    }
}

void ssTimerList::SetNow(double t) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    for (ssTimer* timer : timers_) timer->current = t;
}

size_t ssTimerList::Count() {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return timers_.size();
}

bool ssTimerList::Contains(ssTimer* timer) {
    std::lock_guard<plat::CriticalSection> guard(lock_);
    return std::find(timers_.begin(), timers_.end(), timer) != timers_.end();
}
