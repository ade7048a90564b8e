// Mode and control operations: the ST1 mode post-operations and the
// category-3 words (IDLE, REP, the pointer loads and the jumps), and the
// dispatch of one decoded step.
#include "dsp/tms57002/operations.h"
#include "dsp/tms57002/tms57002.h"

#include <array>
#include <utility>

namespace {

// The value is masked to the field after the shift, so a value too wide for it cannot spill into
// neighbouring modes. With width 3 the mask is 7 << shift.
inline uint32_t set_field(uint32_t st1, int shift, int width, uint32_t value) {
  const uint32_t m = ((1u << width) - 1) << shift;
  return (st1 & ~m) | ((value << shift) & m);
}

}  // namespace

// Works on the value passed in and touches no member, because decoding also applies it to ST1 and
// CompileWords probes it with 0 and ~0 to derive an AND and an OR mask. Each case must therefore
// set or clear fixed bits, whatever the other bits hold.
uint32_t TMS57002::ApplyModeOperation(uint32_t st1, uint8_t op2) {
  switch (op2) {
    case 58: return st1 & ~kMacOverflow;
    case 60: return st1 & ~kAccSaturate;
    case 61: return st1 | kAccSaturate;
    case 64: return st1 & ~kMacSaturate;
    case 65: return st1 | kMacSaturate;
    case 68: return st1 & ~kDataBank;
    case 69: return st1 | kDataBank;
    case 80: return st1 & ~kAccOutShift;
    case 81: return st1 | kAccOutShift;
    case 84: return st1 & ~kAccInShift;
    case 85: return st1 | kAccInShift;
    default: break;
  }
  if (op2 >= 72 && op2 <= 75) return set_field(st1, kCoefReadModeShift, 2, op2 - 72u);
  if (op2 >= 88 && op2 <= 91) return set_field(st1, kMacInShiftShift, 2, op2 - 88u);
  if (op2 >= 96 && op2 <= 99) return set_field(st1, kMacOutShiftShift, 2, op2 - 96u);
  // All eight values are stored as given; decoding folds 5 to 7 into 0 when it picks a variant.
  if (op2 >= 104 && op2 <= 111) return set_field(st1, kMacRoundShift, 3, op2 - 104u);
  // The gaps in the numbering, such as 59, must change nothing, since step_mode is instantiated
  // for them too.
  return st1;
}

// ---- the steps' handlers, for the compiled words ------------------------------------------

namespace {

using T = TMS57002;

// The cycle loop sees the flag after the word, skips its PC increment and looks the target up
// again. During a repetition the flag stays pending until the last pass.
void jump(T& t, uint8_t target) {
  t.PC = target;
  t.CoreFlags |= T::kBranchTaken;
}

void step_idle(T& t, uint8_t) { t.CoreFlags |= T::kIdle; }
// Goes through RepeatNext because the loop loads its counter only after REP's own cycle has
// advanced PC. With p = 3 the following word runs four times: once, then three repeats.
void step_rep(T& t, uint8_t p) { t.RepeatNext = p; }
void step_ldca(T& t, uint8_t p) { t.CA = p; }
void step_ldid(T& t, uint8_t p) { t.ID = p; }
void step_ldcage(T& t, uint8_t p) {
  if (t.AAC >= 0) t.CA = p;
}
void step_jmp(T& t, uint8_t p) { jump(t, p); }
void step_jgt(T& t, uint8_t p) {
  if (t.AAC > 0) jump(t, p);
}
void step_jlt(T& t, uint8_t p) {
  if (t.AAC < 0) jump(t, p);
}
void step_jnz(T& t, uint8_t p) {
  if (t.AAC != 0) jump(t, p);
}
void step_jov(T& t, uint8_t p) {
  // A taken jump consumes the flag, so a second JOV falls through unless another operation
  // overflows in between.
  if (t.ST1 & T::kAccOverflow) {
    t.ST1 &= ~T::kAccOverflow;
    jump(t, p);
  }
}
void step_coef_to_host_direct(T& t, uint8_t p) { t.CoefficientToHost(p); }
void step_coef_to_host_ca(T& t, uint8_t) { t.CoefficientToHost(t.CA); }
void step_nothing(T&, uint8_t) {}

// A mode post-operation, its field and value fixed.
template <uint8_t Op2>
void step_mode(T& t, uint8_t) {
  t.ST1 = T::ApplyModeOperation(t.ST1, Op2);
}

constexpr uint8_t kFirstMode = 58, kLastMode = 111;
// One entry for each value from 58 to 111, gaps included, so the index is a plain subtraction.
template <size_t... I>
constexpr std::array<T::Handler, sizeof...(I)> mode_handlers(std::index_sequence<I...>) {
  return {&step_mode<uint8_t(kFirstMode + I)>...};
}
constexpr auto kModeHandlers = mode_handlers(std::make_index_sequence<kLastMode - kFirstMode + 1>{});

}  // namespace

// Must give each code the same effect as RunStep, or Execute and WalkChains would part ways.
T::Handler TMS57002::HandlerOf(uint16_t code) {
  using namespace tms57002;
  // The index is not checked against the table, so the code has to be one that step_of built.
  if (code >= kCategory1Base) return kOperations[code - kCategory1Base];
  switch (code) {
    case kStepIdle: return &step_idle;
    case kStepRep: return &step_rep;
    case kStepLdca: return &step_ldca;
    case kStepLdid: return &step_ldid;
    case kStepLdcage: return &step_ldcage;
    case kStepJmp: return &step_jmp;
    case kStepJgt: return &step_jgt;
    case kStepJlt: return &step_jlt;
    case kStepJnz: return &step_jnz;
    case kStepJov: return &step_jov;
    case kStepCoefToHostDirect: return &step_coef_to_host_direct;
    case kStepCoefToHostCA: return &step_coef_to_host_ca;
    default: break;
  }
  // The code kPostBase + 61 gives index 3, the handler that sets AccSaturate.
  if (code > kPostBase + kFirstMode - 1 && code <= kPostBase + kLastMode) return kModeHandlers[code - kPostBase - kFirstMode];
  return &step_nothing;  // as RunStep: any other code does nothing
}

// ---- one step, for the chain walk -------------------------------------------------------------

void TMS57002::RunStep(const Step& step) {
  using namespace tms57002;
  if (step.code >= kCategory1Base) {
    kOperations[step.code - kCategory1Base](*this, step.param);
    return;
  }
  auto jump = [this](uint8_t target) {
    PC = target;
    CoreFlags |= kBranchTaken;
  };
  switch (step.code) {
    case kStepIdle: CoreFlags |= kIdle; break;
    case kStepRep: RepeatNext = step.param; break;
    case kStepLdca: CA = step.param; break;
    case kStepLdid: ID = step.param; break;
    case kStepLdcage:
      if (AAC >= 0) CA = step.param;
      break;
    case kStepJmp: jump(step.param); break;
    case kStepJgt:
      if (AAC > 0) jump(step.param);
      break;
    case kStepJlt:
      if (AAC < 0) jump(step.param);
      break;
    case kStepJnz:
      if (AAC != 0) jump(step.param);
      break;
    case kStepJov:
      if (ST1 & kAccOverflow) {
        ST1 &= ~kAccOverflow;
        jump(step.param);
      }
      break;
    case kStepCoefToHostDirect: CoefficientToHost(step.param); break;
    case kStepCoefToHostCA: CoefficientToHost(CA); break;
    default:
      // No upper bound is tested here; ApplyModeOperation returns ST1 unchanged for values it does
      // not list.
      if (step.code > kPostBase) ST1 = ApplyModeOperation(ST1, uint8_t(step.code - kPostBase));
      break;
  }
}
