// Shared default bodies for function tables and callbacks.
//
// Each is a template so that one name fits any signature: the types are
// deduced from the function pointer it is assigned to, e.g.
//   cpu_irq_callback ack = stub_return_zero;      // int (int)
//   cpumem_read_handler rd = stub_return_zero;    // uint32_t (uint32_t)
//   void (*done)() = stub_noop;
// Called directly they return int (zero/false/true).
#pragma once

template <typename R = int, typename... Args>
constexpr R stub_return_zero(Args...) {
  return R{};
}

template <typename R = int, typename... Args>
constexpr R stub_return_false(Args...) {
  return static_cast<R>(false);
}

template <typename R = int, typename... Args>
constexpr R stub_return_true(Args...) {
  return static_cast<R>(true);
}

template <typename... Args>
constexpr void stub_noop(Args...) {}
