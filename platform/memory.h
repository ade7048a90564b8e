// How the process keeps the memory it frees.
#pragma once

namespace plat {

// Keeps freed memory in the process for reuse instead of handing it back to
// the system at each free. The sound thread and the window allocate and
// free the same buffers slice after slice and frame after frame; with the C
// library's defaults the top of the heap goes back to the system on each
// free and comes back one page fault at a time on the next allocation, which
// costs tens of microseconds a page on a virtual machine. Blocks of 64 MB
// and more still come from and go back to the system directly. Called once,
// first thing, by each program.
void keep_freed_memory();

}  // namespace plat
