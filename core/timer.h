// Timers in emulated time. The scheduler of the sound task cuts every slice at
// the due times of the registered timers and fires each due timer into the
// current driver's OnTimer (unless the timer's fire callback declines).
//
// Owners (drivers, chips, the CPU environment, the S98 logger) set period,
// due and enabled directly, from the sound thread or under their driver's
// lock. A timer must be destroyed before the sound task.
#pragma once

#include <mutex>
#include <vector>

#include "platform/sync.h"

class ssTimerList;

class ssTimer {
public:
    // Decides whether the driver's OnTimer is called.
    using FireCallback = bool (*)(void* context);
    // Called after the due time has moved.
    using AfterFireCallback = void (*)(void* context);

    // Registers the timer with the home list (ssSetTimerHome).
    explicit ssTimer(int id);
    // Registers the timer with `list` instead (none when null).
    ssTimer(int id, ssTimerList* list);
    virtual ~ssTimer();
    ssTimer(const ssTimer&) = delete;
    ssTimer& operator=(const ssTimer&) = delete;

    int id;
    double period = 0.1;   // seconds added to due each time it fires
    double due = 0.1;      // emulated time at which it fires next
    double current = 0.0;  // emulated time the scheduler reached last
    bool enabled = true;   // disabled timers are never chosen
    FireCallback fire_callback = nullptr;
    void* fire_context = nullptr;
    AfterFireCallback after_fire_callback = nullptr;
    void* after_fire_context = nullptr;

private:
    ssTimerList* list_;  // null when the timer went to the home list
};

// Where a timer made with an id only is listed and delisted. The sound task
// installs its own timer list at start-up (this layer sits below it); with no
// home installed such a timer is listed nowhere.
struct ssTimerHome {
    void (*add)(ssTimer* timer) = nullptr;
    void (*remove)(ssTimer* timer) = nullptr;
};
// Installs home; answers the one it replaces.
ssTimerHome ssSetTimerHome(ssTimerHome home);

// The timers in registration order, under their own re-entrant lock.
class ssTimerList {
public:
    ssTimerList() = default;
    ssTimerList(const ssTimerList&) = delete;
    ssTimerList& operator=(const ssTimerList&) = delete;

    // Adds a timer once (a timer already listed is not added again).
    void Add(ssTimer* timer);
    // Takes out every occurrence.
    void Remove(ssTimer* timer);
    // The enabled timer with the smallest due time, the earliest registered
    // among equal ones; null when none is enabled.
    ssTimer* Next();
    // The enabled timer with the greatest due time, the earliest registered
    // among equal ones; null when none is enabled.
    ssTimer* Last();
    // Every timer's current time to 0 and due time to its period. Takes no
    // lock: the caller holds the mixing lock during a driver change.
    void ResetAll();
    // Every timer's current time to t.
    void SetNow(double t);
    size_t Count();
    bool Contains(ssTimer* timer);

    plat::CriticalSection& GetLock() { return lock_; }

private:
    plat::CriticalSection lock_;
    std::vector<ssTimer*> timers_;
};
