// File helpers of the statements that read, compare and append files.
#include "exec/ExecFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/Cp932.h"
#include "util/SafeFile.h"
#include "util/SafeRead.h"

namespace pelnor {

std::string FileSystemName(const std::string& nameCp932) {
    return cp932::IsValid(nameCp932) ? cp932::ToUtf8(nameCp932) : nameCp932;
}

std::FILE* OpenFileForRead(const std::string& name) {
    if (name.empty()) return nullptr;
    // A regular file only: a FIFO would hold the run in its open, a device never ends.
    const int fd = OpenRegularForRead(FileSystemName(name));
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

int64_t FileLength(std::FILE* f) {
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

std::FILE* OpenFileForAppend(const std::string& name) {
    if (name.empty()) return nullptr;
    // A regular file of the user's (util/SafeFile): never a planted link, a FIFO or a device.
    const int fd = OpenFileToAppend(FileSystemName(name));
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "ab");
    if (!f) ::close(fd);
    return f;
}

bool AppendToFile(const std::string& name, const uint8_t* pData, size_t nCount) {
    std::FILE* f = OpenFileForAppend(name);
    if (!f) return false;
    // A short write (a full disk, an I/O error) is a failure, also when only the close finds it.
    const bool bWritten = nCount == 0 || std::fwrite(pData, 1, nCount, f) == nCount;
    return std::fclose(f) == 0 && bWritten;
}

}  // namespace pelnor
