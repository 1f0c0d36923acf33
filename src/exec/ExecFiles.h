// Raw-byte file access for the files that sequences name: read whole ranges,
// append, and the check that a name is a readable file. Names are CP932, as
// the sequence writes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace pelnor {

// A name from the sequence (CP932) as the file system spells it (UTF-8). A
// name that is not valid CP932 is passed on unchanged.
std::string FileSystemName(const std::string& nameCp932);
// Opens a regular file for reading as raw bytes, without waiting in the open;
// null when it cannot be opened or is not a regular file (a folder, a FIFO, a device).
std::FILE* OpenFileForRead(const std::string& name);
// Opens a file for appending raw bytes, created when missing; null when it cannot be opened.
std::FILE* OpenFileForAppend(const std::string& name);
// Length of an open file in bytes, or -1.
int64_t FileLength(std::FILE* f);
// Appends bytes to a file, created when missing; false when it cannot be opened
// or not every byte could be written.
bool AppendToFile(const std::string& name, const uint8_t* pData, size_t nCount);

}  // namespace pelnor
