// The Game Boy player's cycle event list: up to 31 events (vertical blank,
// timer) due at a number of processor cycles from now, kept in order of due
// time. The interpreter advances it after every instruction; an event whose
// time comes calls its callback, which usually schedules it again.
//
// Times are relative: each time the first event falls due, the current time
// and every due time drop by its due time.
#pragma once

#include <cstdint>

inline constexpr int GBS_EVENT_ENTRIES = 32;

struct GbsEventList;
using GbsEventCallback = void (*)(GbsEventList* list, int entry, void* user);

struct GbsEvent {
  void* user;
  GbsEventCallback callback;
  uint32_t due;  // entry 0 (the head): the current time; others: 0 = not pending
  uint8_t prev, next;
  uint8_t flags;  // GBS_EVENT_* below
};

inline constexpr uint8_t GBS_EVENT_USED = 1;
inline constexpr uint8_t GBS_EVENT_LISTED = 2;
inline constexpr uint8_t GBS_EVENT_EXPIRED = 4;
inline constexpr uint8_t GBS_EVENT_PROCESSED = 8;

struct GbsEventList {
  GbsEvent entry[GBS_EVENT_ENTRIES];
};

void gbs_event_list_init(GbsEventList* list);
// The first free entry 1-31, marked used; 0 when none is left.
int gbs_event_alloc(GbsEventList* list);
void gbs_event_set_callback(GbsEventList* list, int entry, GbsEventCallback callback, void* user);
// Takes the entry off the list, then for a non-zero delay lists it due at
// now + delay, after the entries due at the same time.
void gbs_event_schedule(GbsEventList* list, int entry, uint32_t delay);
// 1 with the cycles until the entry (0: the first pending one) is due, 0
// when it is not pending.
int gbs_event_remaining(const GbsEventList* list, int entry, uint32_t* out);
// Moves time on by `cycles` and calls every event that falls due.
void gbs_event_advance(GbsEventList* list, uint32_t cycles);
