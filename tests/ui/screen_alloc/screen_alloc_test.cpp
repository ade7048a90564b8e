// Sampling, ticks and frames allocate nothing once the screen runs: meters
// moving, keys changing, the register page changing and the processor view
// refreshing, with a title that does not scroll.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "drivers/base/driver_info.h"
#include "tests/ui/screen_fixture.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

// The replaced pair takes its memory from malloc and gives it back to free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
void* counted_alloc(std::size_t size) noexcept {
  if (g_counting) ++g_allocations;
  return std::malloc(size ? size : 1);
}
}  // namespace

// Every plain and array form, throwing or not, so that whatever a library
// allocates through one it frees through its partner.
void* operator new(std::size_t size) {
  if (void* p = counted_alloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counted_alloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class ScreenAlloc : public uitest::ScreenFixture {
 protected:
  // Three whole frames, then forty frames with keys, meters, the register
  // page and the processor view changing, none of which may allocate.
  void RunAndCount();
};

TEST_F(ScreenAlloc, RunningScreenAllocatesNothingPerFrame) {
  // The task's own panel, as a driver's Open fills it.
  task_->GetDriverInfo()->SetCpus(driver_cpu::kZ80);
  Start();
  RunAndCount();
}

// A transparent skin redraws by areas; a whole redraw draws its text from
// the kept textures.
TEST_F(ScreenAlloc, TransparentSkinAllocatesNothingPerFrame) {
  task_->GetDriverInfo()->SetCpus(driver_cpu::kZ80);
  task_->GetSettings().skin.transparent = true;
  Start();
  screen_->SetBanner("the player's banner title", "1.2.3 built a long while ago");
  RunAndCount();
  screen_->AddMessage("a message");  // asks for a whole redraw
  Step();
  g_allocations = 0;
  g_counting = true;
  screen_->SetMode(screen_->GetMode());
  Step();
  g_counting = false;
  EXPECT_EQ(g_allocations, 0);
}

void ScreenAlloc::RunAndCount() {
  screen_->SetTitleText("short title");
  for (int i = 0; i < 3; ++i) Step();  // the full redraw of the first frame

  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 40; ++i) {
    if (i % 8 == 0) chip_.KeyOn(i % 3, 40 + i, 120, 60 + i);
    if (i % 8 == 5) chip_.info[i % 3].status = 0;
    chip_.regs[i % 64] ^= 0x5A;
    Step();
  }
  g_counting = false;
  EXPECT_EQ(g_allocations, 0);
}

}  // namespace
