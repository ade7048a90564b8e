// The decoded-program cache. A word becomes a chain of at most two operation
// steps and an end step carrying its pointer increments; words are decoded
// in runs under the ST1 decode key of the moment and linked together, so a
// later pass walks the chains without looking at ProgramMemory again.
#include "dsp/tms57002/operations.h"
#include "dsp/tms57002/tms57002.h"

namespace {

using namespace tms57002;

// Category-2 operations that run after the category-1 operation: the mode
// instructions.
bool is_mode_operation(uint8_t op2) {
  switch (op2) {
    case 58: case 60: case 61: case 64: case 65: case 68: case 69:
    case 72: case 73: case 74: case 75: case 80: case 81: case 84: case 85:
    case 88: case 89: case 90: case 91: case 96: case 97: case 98: case 99:
      return true;
    default: return op2 >= 104 && op2 <= 111;
  }
}

// The steps of one word before allocation.
struct WordChain {
  uint16_t codes[2] = {};
  int count = 0;
  uint16_t increments = 0;
  bool stops_run = false;
  void add(uint16_t code) { codes[count++] = code; }
};

WordChain chain_of(uint32_t w, uint32_t& st1) {
  WordChain c;
  if (category3(w)) {
    switch (op2(w)) {
      case IDLE: c.add(kStepIdle); c.stops_run = true; break;
      case REP: c.add(kStepRep); break;
      case LDCA: c.add(kStepLdca); break;
      case LDID: c.add(kStepLdid); break;
      case LDCAGE: c.add(kStepLdcage); break;
      case JMP: c.add(kStepJmp); break;
      case JGT: c.add(kStepJgt); c.stops_run = true; break;
      case JLT: c.add(kStepJlt); c.stops_run = true; break;
      case JNZ: c.add(kStepJnz); c.stops_run = true; break;
      case JOV: c.add(kStepJov); c.stops_run = true; break;
      default: break;  // 0: no operation; others undecodable
    }
    return c;
  }
  // The pre-operation, the category-1 operation, then a mode post-operation.
  const uint8_t o2 = op2(w);
  if (o2 == kCoefToHost) {
    const Addressing a = addressing_of(w, kCoefOperand);
    c.add(a.coef_direct ? kStepCoefToHostDirect : kStepCoefToHostCA);
    c.increments |= a.increments;
  } else if (const uint16_t code = pre_operation_step(w, st1, c.increments)) {
    c.add(code);
  }
  if (const uint16_t code = category1_step(w, st1, c.increments)) c.add(code);
  if (is_mode_operation(o2)) {
    c.add(uint16_t(kPostBase + o2));
    // Later words decode under the new mode; 58 changes only a flag.
    if (o2 != 58) st1 = TMS57002::ApplyModeOperation(st1, o2);
  }
  return c;
}

}  // namespace

void TMS57002::FlushCache() {
  ++CacheFlushes;
  Cache& c = DecodeCache;
  c.nodes_used = c.steps_used = 0;
  for (int16_t& h : c.heads) h = -1;
  for (Node& n : c.nodes) n = Node{};
  for (Step& s : c.steps) s = Step{};
}

int TMS57002::DecodeAt(uint8_t pc) {
  const uint32_t flushes = CacheFlushes;
  const uint32_t steps = DecodeCache.steps_used;
  const int first = DecodeRun(pc);
  CompileWords(CacheFlushes == flushes ? steps : 0);
  return first;
}

int TMS57002::DecodeRun(uint8_t pc) {
  Cache& c = DecodeCache;
  auto find = [&c](uint8_t p, uint32_t key) -> int {
    for (int n = c.heads[p]; n >= 0; n = c.nodes[n].next)
      if (c.nodes[n].key == key) return n;
    return -1;
  };
  auto take_node = [&c](uint8_t p, uint32_t key) -> int {
    const int n = int(c.nodes_used++);
    c.nodes[n] = Node{key, -1, -1};
    if (c.heads[p] < 0) {
      c.heads[p] = int16_t(n);
    } else {
      int last = c.heads[p];
      while (c.nodes[last].next >= 0) last = c.nodes[last].next;
      c.nodes[last].next = int16_t(n);
    }
    return n;
  };

  {
    const int n = find(pc, ST1 & kDecodeKeyMask);
    if (n >= 0 && c.nodes[n].first >= 0) return c.nodes[n].first;
  }

  const uint32_t st1_at_start = ST1;
  bool flushed = false;
  if (kCacheNodes - int(c.nodes_used) < kRunNodes || kCacheSteps - int(c.steps_used) < kRunSteps) {
    FlushCache();
    flushed = true;
  }

  for (;;) {  // once more after a flush when a run outgrows the room left
    uint8_t p = pc;
    int node = take_node(p, ST1 & kDecodeKeyMask);
    int run_first = -1;
    int previous_end = -1;
    bool restart = false;
    for (;;) {
      const WordChain chain = chain_of(ProgramMemory[p] & 0xFFFFFF, ST1);
      const uint8_t param = uint8_t(ProgramMemory[p]);
      const int first = int(c.steps_used);
      for (int k = 0; k <= chain.count; ++k) {
        Step& s = c.steps[c.steps_used];
        s.code = k < chain.count ? chain.codes[k] : uint16_t(kEndNone + chain.increments);
        s.param = param;
        s.next = -1;
        if (k > 0) c.steps[c.steps_used - 1].next = int16_t(c.steps_used);
        ++c.steps_used;
      }
      const int end = int(c.steps_used) - 1;
      c.nodes[node].first = int16_t(first);
      if (run_first < 0) run_first = first;
      if (previous_end >= 0) c.steps[previous_end].next = int16_t(first);
      if (chain.stops_run) return run_first;

      p = uint8_t(p + 1);
      const uint32_t key = ST1 & kDecodeKeyMask;
      const int cached = find(p, key);
      if (cached >= 0 && c.nodes[cached].first >= 0) {
        c.steps[end].next = c.nodes[cached].first;
        return run_first;
      }
      if (int(c.nodes_used) >= kCacheNodes || int(c.steps_used) + 3 > kCacheSteps) {
        // A run longer than the reserved room (it came back to its words
        // under other keys). Flush and decode it again from its start; on a
        // cache that was just flushed, end the run here instead: the loop
        // decodes again at the word it reaches.
        if (flushed) return run_first;
        ST1 = st1_at_start;
        FlushCache();
        flushed = true;
        restart = true;
        break;
      }
      node = take_node(p, key);
      previous_end = end;
    }
    if (!restart) return run_first;
  }
}
