// File-system helpers: paths use "/" here, and the user's files are looked up
// without regard to letter case, since names written for a case-blind system
// ("ROMS/Foo.ZIP") must still be found.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

namespace plat {

// True when path names an existing file or directory.
bool path_exists(const std::string& path);
bool is_directory(const std::string& path);
// True when path names a regular file (or a link to one): not a directory,
// FIFO, socket or device.
bool is_regular_file(const std::string& path);
// open(2) of a regular file (or a link to one) with flags (O_RDONLY,
// O_RDWR, O_CREAT ...): the descriptor, or -1. Whatever else is in its place
// (a FIFO, a socket, a device, a directory) is refused at once with errno
// ENOENT, so that it reads as a missing file: an open of a FIFO would wait
// for its other end. The descriptor is blocking and closed on exec.
int open_regular_fd(const std::string& path, int flags, mode_t mode = 0666);
// True when path names a regular file (or a link to one) this process may
// read.
bool is_readable_regular_file(const std::string& path);
// Opens a regular file for reading ("rb"). Null for anything else, without
// waiting: a FIFO or a device in a file's place is refused, not opened (an
// fopen of a FIFO waits for a writer).
std::FILE* open_regular_file(const std::string& path);
// Creates or empties a regular file for writing ("wb"), refusing at once
// whatever else is in its place (a FIFO would wait for a reader).
std::FILE* create_regular_file(const std::string& path);

// The path of the entry of dir whose name equals name ignoring ASCII case (an
// exact match wins); nullopt when there is none.
std::optional<std::string> find_in_dir_nocase(const std::string& dir, const std::string& name);

// Resolves a relative or absolute path whose components may differ in case
// from the files on disk; each "\" counts as "/". Returns the path as it is on
// disk, or nullopt when some component does not exist.
std::optional<std::string> resolve_path_nocase(const std::string& path);

// The absolute form of path (from the current directory), with "." and ".."
// parts taken out; the path need not exist. Empty for an empty path.
std::string full_path(const std::string& path);

// Turns "\" into "/".
std::string to_native_separators(std::string path);

// The directory of the running program, with a trailing "/".
std::string program_dir();
// The running program's file name without directory and extension ("mirl").
std::string program_name();
// The current directory with a trailing "/".
std::string current_dir();

}  // namespace plat
