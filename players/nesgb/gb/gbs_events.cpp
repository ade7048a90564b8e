/*
 * Keeps pending events in a circular doubly linked list whose links are indices into one fixed
 * array, with entry 0 as both head and clock. A zeroed list is therefore already empty, as the
 * head points at itself, and index 0 also marks the end of a walk and a failed allocation.
 * Scheduling inserts by due time, and advancing handles one due time per round, so a callback may
 * reschedule its own entry during the walk.
 */
#include "players/nesgb/gb/gbs_events.h"

#include <cstring>

namespace {

GbsEvent& head(GbsEventList* list) { return list->entry[0]; }

void unlink(GbsEventList* list, int i) {
  GbsEvent& e = list->entry[i];
  if (!(e.flags & GBS_EVENT_LISTED)) return;
  list->entry[e.prev].next = e.next;
  list->entry[e.next].prev = e.prev;
  e.prev = e.next = 0;
  e.flags &= uint8_t(~(GBS_EVENT_LISTED | GBS_EVENT_EXPIRED));
  e.due = 0;
}

void link_before(GbsEventList* list, int i, int at) {
  GbsEvent& e = list->entry[i];
  const int before = list->entry[at].prev;
  e.prev = uint8_t(before);
  e.next = uint8_t(at);
  list->entry[before].next = uint8_t(i);
  list->entry[at].prev = uint8_t(i);
  e.flags |= GBS_EVENT_LISTED;
}

bool valid(int i) { return i > 0 && i < GBS_EVENT_ENTRIES; }

}  // namespace

void gbs_event_list_init(GbsEventList* list) { std::memset(list, 0, sizeof(*list)); }

int gbs_event_alloc(GbsEventList* list) {
  for (int i = 1; i < GBS_EVENT_ENTRIES; ++i) {
    if (list->entry[i].flags & GBS_EVENT_USED) continue;
    list->entry[i] = GbsEvent{};
    list->entry[i].flags = GBS_EVENT_USED;
    return i;
  }
  return 0;
}

void gbs_event_set_callback(GbsEventList* list, int entry, GbsEventCallback callback, void* user) {
  if (!valid(entry)) return;
  list->entry[entry].callback = callback;
  list->entry[entry].user = user;
}

void gbs_event_schedule(GbsEventList* list, int entry, uint32_t delay) {
  if (!valid(entry)) return;
  unlink(list, entry);
  if (delay == 0) return;
  const uint32_t due = head(list).due + delay;
  // Reaching 0, the head, links the entry behind the last one.
  int at = head(list).next;
  while (at != 0 && list->entry[at].due <= due) at = list->entry[at].next;
  list->entry[entry].due = due;
  link_before(list, entry, at);
}

int gbs_event_remaining(const GbsEventList* list, int entry, uint32_t* out) {
  if (entry == 0) entry = list->entry[0].next;
  if (!valid(entry)) return 0;
  const GbsEvent& e = list->entry[entry];
  if (!(e.flags & GBS_EVENT_LISTED) || e.due == 0) return 0;
  if (out) *out = e.due > list->entry[0].due ? e.due - list->entry[0].due : 0;
  return 1;
}

void gbs_event_advance(GbsEventList* list, uint32_t cycles) {
  GbsEvent& now = head(list);
  now.due += cycles;
  if (now.next == 0) {
    now.due = 0;
    return;
  }
  for (;;) {
    const GbsEvent& first = list->entry[now.next];
    if (now.next == 0 || first.due == 0 || first.due > now.due) return;
    const uint32_t c = first.due;
    // With entries due at 10 and 25, advancing by 30 first takes 10 off all times, leaving 20 as
    // the current time and 15 for the second entry. A callback that reschedules in this round
    // counts its delay from 20.
    now.due -= c;
    for (int i = now.next; i != 0; i = list->entry[i].next) {
      GbsEvent& e = list->entry[i];
      e.flags &= uint8_t(~GBS_EVENT_PROCESSED);
      if (e.due == 0) continue;
      e.due -= c;
      if (e.due == 0) e.flags |= GBS_EVENT_EXPIRED;
    }
    // Each expired entry is called once; a callback may reorder the list, so
    // the walk starts again from the front after every call.
    for (int i = now.next; i != 0;) {
      GbsEvent& e = list->entry[i];
      if (e.flags & GBS_EVENT_PROCESSED) {
        i = e.next;
        continue;
      }
      // Set before the call and left alone by unlink, so an entry that reschedules itself is not
      // called twice in one round.
      e.flags |= GBS_EVENT_PROCESSED;
      if ((e.flags & GBS_EVENT_EXPIRED) && e.callback) {
        e.callback(list, i, e.user);
        i = now.next;
      } else {
        i = e.next;
      }
    }
  }
}
