// Calls into the objects of outside libraries, which are reached by the
// positions of their entries (counted from 0) in the object's table of
// functions, each taking the object as its first argument.
#pragma once

#include <cstdint>

namespace hwout {

template <class R, class... A>
R CallEntry(void* object, int entry, A... args) {
  using Fn = R (*)(void*, A...);
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Fn>(table[entry])(object, args...);
}

// An interface identifier of a component library.
struct Guid {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
};

}  // namespace hwout
