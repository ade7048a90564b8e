// Linked into every program of a sanitizer build. The sanitizer runtimes
// read their defaults from these hooks at start, so the suppression files of
// the tree apply to tests and to the player alike, whatever the environment
// (ASAN_OPTIONS, LSAN_OPTIONS and TSAN_OPTIONS still add to them).
#include <dlfcn.h>
#include <stddef.h>
#include <stdlib.h>

#define MIRL_HOOK __attribute__((visibility("default"), used))

// Leak checking scans each thread's dynamic TLS blocks, which the runtime
// learns of in __tls_get_addr. For a block it did not see allocated it
// guesses glibc 2.19's layout when the block starts 16 bytes into a page,
// and reads the 16 bytes before it as that layout's start and size; a block
// from the runtime's own malloc can start there, and what it reads then is
// the allocator's chunk header: a range from near address 0 over many
// gigabytes, whose scan crashes the leak checker at exit ("Tracer caught
// signal 11"), in whichever program's heap puts a block there. The scan is
// left out; what only a library's dynamic TLS still points to is then
// reported as a leak of that library (the graphics drivers' are suppressed).
MIRL_HOOK const char* __lsan_default_options(void) {
  return "suppressions=" MIRL_LSAN_SUPPRESSIONS ":intercept_tls_get_addr=0";
}

MIRL_HOOK const char* __tsan_default_options(void) { return "suppressions=" MIRL_TSAN_SUPPRESSIONS; }

// Undefined behaviour fails the run instead of only printing a line.
MIRL_HOOK const char* __ubsan_default_options(void) { return "halt_on_error=1:print_stacktrace=1"; }

#ifdef MIRL_KEEP_GRAPHICS_LOADED
// SDL loads the system's GL driver when a window gets its renderer and
// unloads it again when the window goes. The driver's allocations that are
// still held at exit would then be reported from an unloaded module that no
// suppression can name; kept loaded, they are named and suppressed.
__attribute__((constructor)) static void keep_graphics_libraries_loaded(void) {
  static const char* const libraries[] = {
      "libEGL_mesa.so.0",
      "libGLX_mesa.so.0",
#ifdef MIRL_DRI_DRIVER
      MIRL_DRI_DRIVER,
#endif
  };
  for (size_t i = 0; i < sizeof libraries / sizeof libraries[0]; ++i)
    dlopen(libraries[i], RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}
#endif

#ifdef MIRL_GL_ON_DRAWING_THREAD
// Mesa's software rasteriser (llvmpipe) hands each frame to worker threads
// that it wakes and stops with futexes, which ThreadSanitizer cannot see:
// every frame would read as races between them and the drawing thread, and
// a suppression wide enough to hide those (any report with a frame in the
// driver) would hide races of ours that pass through it too. With no
// workers the driver rasterises on the thread that draws, and nothing of
// it needs suppressing. A value set in the environment is kept.
__attribute__((constructor)) static void rasterise_on_drawing_thread(void) { setenv("LP_NUM_THREADS", "0", 0); }
#endif
