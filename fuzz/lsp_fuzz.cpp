// The language server fed any messages: each line of the input is one
// message's body, framed as a client frames it, after an initialize. The
// server must answer or refuse every one without a crash, a leak or a hang,
// and end when its input ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lsp/LanguageServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input;
    auto frame = [&input](std::string_view body) {
        input += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        input += body;
    };
    frame(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})");
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        frame(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    // The whole input waits in a temporary file; the answers go nowhere.
    char path[] = "/tmp/lsp_fuzz_XXXXXX";
    const int in = mkstemp(path);
    if (in < 0) std::abort();
    unlink(path);
    if (write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
    lseek(in, 0, SEEK_SET);
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pelnor::lsp::ServerOptions options;
    options.helpFolders.push_back(PELNOR_FUZZ_HELP_DIR);
    pelnor::lsp::RunLanguageServer(in, out, options);
    close(in);
    close(out);
    return 0;
}
