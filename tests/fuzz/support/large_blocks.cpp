// The libFuzzer programs' operator new and delete (linked into every
// fuzz_<name> program, never into the replay programs or the player).
//
// Under AddressSanitizer each block past 128 KB is a mapping of its own,
// made at new and unmapped at delete, so a driver that clears a few
// megabytes of cartridge or image space in its constructor has the kernel
// fault in and zero every page again for every input: that alone held the
// cartridge, CPS-1, PC-88, ZX AY and HES targets to a few hundred inputs a
// second. Here a block of 128 KB or more goes, at delete, into a small cache
// of blocks (the oldest given up when it is full; poisoned, so that a use
// after delete is still reported; handed out again only for the same size
// and alignment); smaller blocks are the sanitizer's malloc as before, with
// its redzones.
// Since the sanitizer no longer sees new and delete as such, each block
// carries a poisoned header of its kind (new or new[]) and size, and a
// delete of the wrong kind or size, or a second delete of a cached block,
// is reported here and aborts, as the sanitizer itself would.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRL_FUZZ_BLOCKS 1
#endif
#endif

#ifdef MIRL_FUZZ_BLOCKS

#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

enum class Kind : unsigned { kScalar = 0x5CA1A4, kArray = 0xA4A4A4, kCached = 0xCAC4ED };

struct Header {
  std::size_t size;
  std::size_t align;
  Kind kind;
};

constexpr std::size_t kLarge = 128 * 1024;
constexpr int kSlots = 16;

struct Slot {
  char* base;
  std::size_t size;
  std::size_t align;
};

Slot slots[kSlots];
int next_evicted = 0;  // the slot a full cache gives up next (oldest first)
std::mutex slots_lock;

// The bytes before the caller's pointer: the header, padded to the alignment.
std::size_t HeadFor(std::size_t align) { return align < 32 ? 32 : align; }

// The header sits just before the caller's pointer, inside the poisoned head
// (read and written past the poison).
__attribute__((no_sanitize("address"))) Header ReadHeader(const void* p) {
  return *(static_cast<const Header*>(p) - 1);
}
__attribute__((no_sanitize("address"))) void WriteHeader(void* p, const Header& h) { *(static_cast<Header*>(p) - 1) = h; }

[[noreturn]] void Fail(const char* what, const void* p, std::size_t size, std::size_t expected) {
  std::fprintf(stderr, "==large_blocks== ERROR: %s of %p (%zu bytes; the block holds %zu)\n", what, p, size, expected);
  __sanitizer_print_stack_trace();
  std::abort();
}

void* Get(std::size_t n, std::size_t align, Kind kind, bool nothrow) {
  const std::size_t head = HeadFor(align);
  char* base = nullptr;
  if (n >= kLarge) {
    std::lock_guard<std::mutex> guard(slots_lock);
    for (Slot& s : slots)
      if (s.base && s.size == n && s.align == align) {
        base = s.base;
        s.base = nullptr;
        break;
      }
  }
  if (base) {
    ASAN_UNPOISON_MEMORY_REGION(base + head, n);
  } else {
    void* got = nullptr;
    if (posix_memalign(&got, align < alignof(std::max_align_t) ? alignof(std::max_align_t) : align, head + n) != 0)
      got = nullptr;
    if (!got) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
    base = static_cast<char*>(got);
    ASAN_POISON_MEMORY_REGION(base, head);
  }
  WriteHeader(base + head, {n, align, kind});
  return base + head;
}

void Put(void* p, Kind kind, std::size_t sized, std::size_t align) {
  if (!p) return;
  const Header h = ReadHeader(p);
  if (h.kind == Kind::kCached) Fail("second delete", p, sized, h.size);
  if (h.kind != kind || (h.kind != Kind::kScalar && h.kind != Kind::kArray))
    Fail(kind == Kind::kArray ? "delete[] of a block not made by new[]" : "delete of a block not made by new", p, sized,
         h.size);
  if (sized && sized != h.size) Fail("sized delete of another size", p, sized, h.size);
  if (align && align != h.align) Fail("aligned delete of another alignment", p, align, h.align);
  const std::size_t head = HeadFor(h.align);
  char* base = static_cast<char*>(p) - head;
  if (h.size >= kLarge) {
    std::lock_guard<std::mutex> guard(slots_lock);
    Slot* slot = nullptr;
    for (Slot& s : slots)
      if (!s.base) {
        slot = &s;
        break;
      }
    // A full cache gives up its oldest block: the sizes an input frees now
    // are the ones the next input asks for again.
    if (!slot) {
      slot = &slots[next_evicted];
      next_evicted = (next_evicted + 1) % kSlots;
      ASAN_UNPOISON_MEMORY_REGION(slot->base, HeadFor(slot->align) + slot->size);
      std::free(slot->base);
    }
    *slot = {base, h.size, h.align};
    WriteHeader(p, {h.size, h.align, Kind::kCached});
    ASAN_POISON_MEMORY_REGION(base, head + h.size);
    return;
  }
  std::free(base);
}

constexpr std::size_t kPlain = 0;  // the alignment of new without one (kept apart from any stated)

}  // namespace

void* operator new(std::size_t n) { return Get(n, kPlain, Kind::kScalar, false); }
void* operator new[](std::size_t n) { return Get(n, kPlain, Kind::kArray, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Get(n, kPlain, Kind::kScalar, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Get(n, kPlain, Kind::kArray, true); }
void* operator new(std::size_t n, std::align_val_t a) { return Get(n, std::size_t(a), Kind::kScalar, false); }
void* operator new[](std::size_t n, std::align_val_t a) { return Get(n, std::size_t(a), Kind::kArray, false); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Get(n, std::size_t(a), Kind::kScalar, true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Get(n, std::size_t(a), Kind::kArray, true);
}

void operator delete(void* p) noexcept { Put(p, Kind::kScalar, 0, 0); }
void operator delete[](void* p) noexcept { Put(p, Kind::kArray, 0, 0); }
void operator delete(void* p, std::size_t n) noexcept { Put(p, Kind::kScalar, n, 0); }
void operator delete[](void* p, std::size_t n) noexcept { Put(p, Kind::kArray, n, 0); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Put(p, Kind::kScalar, 0, 0); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Put(p, Kind::kArray, 0, 0); }
void operator delete(void* p, std::align_val_t a) noexcept { Put(p, Kind::kScalar, 0, std::size_t(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { Put(p, Kind::kArray, 0, std::size_t(a)); }
void operator delete(void* p, std::size_t n, std::align_val_t a) noexcept { Put(p, Kind::kScalar, n, std::size_t(a)); }
void operator delete[](void* p, std::size_t n, std::align_val_t a) noexcept { Put(p, Kind::kArray, n, std::size_t(a)); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  Put(p, Kind::kScalar, 0, std::size_t(a));
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  Put(p, Kind::kArray, 0, std::size_t(a));
}

#endif  // MIRL_FUZZ_BLOCKS
