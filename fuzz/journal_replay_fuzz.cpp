// A journal of any bytes played by replay:, as a run would: the device opens
// it, takes a send, plays what follows for a moment and closes. Nothing may
// crash, overflow or wait, whatever the stamps, gaps and sessions.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "comm/CommDlg.h"
#include "comm/ReplayDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pelnor;
    static const std::string path = "replay_fuzz_" + std::to_string(::getpid()) + ".journal";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (const char* pSpeed : {"", "?speed=1e-300"}) {
        CReplayDevice device(path + pSpeed);
        if (device.Open(CommSettings{}) != 0) continue;
        (void)device.TakeOpenNoteText();
        const uint8_t sent[] = {0x41, 0x02};
        size_t nWritten = 0;
        (void)device.Write(sent, sizeof sent, nWritten);
        std::this_thread::sleep_for(std::chrono::microseconds(100));  // the player steps
        device.Close();
    }
    return 0;
}
