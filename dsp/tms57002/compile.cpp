// The decoded chains compiled into the Word records the cycle loop runs:
// each step code turned into its handler once, the end step's increments
// and link taken into the word, and the runs of words that do nothing
// measured along the links. A decode only appends to the cache (or flushes
// it and starts again), and a link, once made, never changes, so a word is
// compiled once, when the decode that made it returns.
#include <iterator>

#include "dsp/tms57002/operations.h"
#include "dsp/tms57002/tms57002.h"

void TMS57002::CompileWords(uint32_t from) {
  using namespace tms57002;
  const Cache& c = DecodeCache;
  const uint32_t end = c.steps_used;
  if (from >= end) return;
  // The words, in the order their steps were taken.
  int16_t starts[kCacheNodes];
  int count = 0;
  for (uint32_t s = from; s < end;) {
    Word w;
    const uint32_t start = s;
    while (!is_end(c.steps[s].code)) {
      if (w.count < 2) w.ops[w.count++] = HandlerOf(c.steps[s].code);
      ++s;
    }
    w.param = c.steps[start].param;
    w.increments = uint8_t(c.steps[s].code - kEndNone);
    w.next = c.steps[s].next;
    Words[start] = w;
    if (count < int(std::size(starts))) starts[count++] = int16_t(start);
    ++s;
  }
  // Runs of words doing nothing, from the last word back: a word's run goes
  // on into the run of the word its link reaches (already measured, older
  // or later in this decode; the first word of this decode, reached from
  // its last, counts as doing something here and the run stops short).
  for (int i = count - 1; i >= 0; --i) {
    Word& w = Words[starts[i]];
    if (w.count != 0 || w.increments != 0) continue;
    w.idle_run = 1;
    w.after_run = w.next;
    if (w.next >= 0) {
      const Word& after = Words[w.next];
      if (after.idle_run > 0 && after.idle_run < 0xFFFF && &after != &w) {
        w.idle_run = uint16_t(after.idle_run + 1);
        w.after_run = after.after_run;
      }
    }
  }
}
