// Start-up of pelnor --check on a small sequence, from process start to exit,
// against two references started in turn in the same rounds: /bin/true (the
// cost of starting any process) and a minimal Qt Core program. Reports the
// medians in milliseconds and the ratios check/true and check/Qt Core.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Wall time of one run in milliseconds, or a negative value when it failed.
double TimeRun(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void CheckStartup(benchmark::State& state) {
    const char* env = std::getenv("PELNOR_BINARY");
    const std::string pelnor = env && *env ? env : PELNOR_BINARY;
    const std::string path = "/tmp/pelnor_startup_" + std::to_string(getpid()) + ".seq";
    std::ofstream(path, std::ios::binary) << ":TOP\r\nOPEN\r\nSENDS(\"PING\\r\")\r\nEND\r\n";
    std::vector<double> check, trueRuns, qtCore;
    for (auto _ : state) {
        const double c = TimeRun({pelnor, "--check", path});
        const double t = TimeRun({"/bin/true"});
        const double q = TimeRun({QT_CORE_MINIMAL});
        if (c < 0 || t < 0 || q < 0) {
            state.SkipWithError("a program failed to run");
            break;
        }
        check.push_back(c);
        trueRuns.push_back(t);
        qtCore.push_back(q);
    }
    unlink(path.c_str());
    const double c = Median(check), t = Median(trueRuns), q = Median(qtCore);
    state.counters["check_ms"] = c;
    state.counters["true_ms"] = t;
    state.counters["qtcore_ms"] = q;
    state.counters["check/true"] = t > 0 ? c / t : 0;
    state.counters["check/qtcore"] = q > 0 ? c / q : 0;
}
BENCHMARK(CheckStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
