// The decoded chains compiled into the Word records the cycle loop runs:
// each step code turned into its handler once, the end step's increments
// and link taken into the word, and the runs of words that do nothing and
// of words that change only ST1, CA and ID (with what they do together)
// measured along the links. A decode only appends to the cache (or flushes
// it and starts again), and a link, once made, never changes, so a word is
// compiled once, when the decode that made it returns.
#include <iterator>

#include "dsp/tms57002/operations.h"
#include "dsp/tms57002/tms57002.h"

namespace {

using Word = TMS57002::Word;
using ControlRun = TMS57002::ControlRun;

// Takes the step `code` into the word's own control effect; false when it
// does more than change ST1, CA or ID, or jump as the last of its steps.
bool add_control_step(ControlRun& w, uint16_t code, uint8_t param) {
  using namespace tms57002;
  if (w.end != TMS57002::kRunLinked) return false;  // a jump is the last
  if (code >= kPostBase + 58 && code <= kPostBase + 111) {
    // Every mode operation is (st1 & A) | O.
    const uint8_t op2 = uint8_t(code - kPostBase);
    const uint32_t o = TMS57002::ApplyModeOperation(0, op2);
    const uint32_t a = TMS57002::ApplyModeOperation(~0u, op2) & ~o;
    w.st1_or = (w.st1_or & a) | o;
    w.st1_and &= a;
    return true;
  }
  switch (code) {
    case kStepLdca: w.ca_keep = 0, w.ca_add = param; return true;
    case kStepLdid: w.id_keep = 0, w.id_add = param; return true;
    case kStepJmp: w.end = TMS57002::kRunJump; break;
    case kStepJnz: w.end = TMS57002::kRunJnz; break;
    case kStepJgt: w.end = TMS57002::kRunJgt; break;
    case kStepJlt: w.end = TMS57002::kRunJlt; break;
    case kStepJov: w.end = TMS57002::kRunJov; break;
    default: return false;
  }
  w.target = param;
  return true;
}

// The word `w`'s effect (`r`) followed by that of the run at `after`.
void then_run(Word& w, ControlRun& r, const Word& after, const ControlRun& a) {
  r.st1_or = (r.st1_or & a.st1_and) | a.st1_or;
  r.st1_and &= a.st1_and;
  if (a.ca_keep == 0) r.ca_keep = 0, r.ca_add = 0;
  r.ca_add = uint8_t(r.ca_add + a.ca_add);
  if (a.id_keep == 0) r.id_keep = 0, r.id_add = 0;
  r.id_add = uint8_t(r.id_add + a.id_add);
  r.after = a.after;
  r.end = a.end;
  r.target = a.target;
  w.control_run = uint16_t(w.control_run + after.control_run);
}

}  // namespace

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
    ControlRun r;
    const uint32_t start = s;
    bool control = true;
    while (!is_end(c.steps[s].code)) {
      if (w.count < 2) w.ops[w.count++] = HandlerOf(c.steps[s].code);
      control = control && add_control_step(r, c.steps[s].code, c.steps[s].param);
      ++s;
    }
    w.param = c.steps[start].param;
    w.increments = uint8_t(c.steps[s].code - kEndNone);
    w.next = c.steps[s].next;
    if (control) {
      if (w.increments & kIncCA) r.ca_add = uint8_t(r.ca_add + 1);
      if (w.increments & kIncID) r.id_add = uint8_t(r.id_add + 1);
      w.control_run = 1;
      r.after = r.end == kRunLinked ? w.next : int16_t(-1);
    } else {
      r = ControlRun{};
    }
    Controls[start] = r;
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
    // The same for the runs of words that change only ST1, CA and ID.
    ControlRun& r = Controls[starts[i]];
    if (w.control_run != 0 && r.end == kRunLinked && r.after >= 0) {
      const Word& after = Words[r.after];
      if (after.control_run > 0 && &after != &w && uint32_t(w.control_run) + after.control_run < 0xFFFF)
        then_run(w, r, after, Controls[r.after]);
    }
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
