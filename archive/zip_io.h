// Sources for the zip reader. minizip reads its headers a few bytes at a
// time with a seek before most reads; over a plain C stream every one of
// those is a system call. These sources serve the reads from a 64 KiB window
// of the file (or from a copy in memory), so that walking a directory of
// many members costs a few reads of the file.
#pragma once

#include <cstddef>
#include <string>

// Opens the zip file at path; null when it does not open or is no zip.
void* zip_io_open_file(const std::string& path);
// Opens a zip image held in memory (copied); null when it is no zip.
void* zip_io_open_memory(const void* data, size_t size);
