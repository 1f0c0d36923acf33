// The compiler's speed: the three passes over a 55,000-line sequence of all ten
// families, the argument splitter alone, and pelnor --check as a whole process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "MixedSequence.h"
#include "seq/ArgSyntax.h"
#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the child the same
// environment.
extern char** environ;

namespace pelnor::bench {
namespace {

// Loading the text and constructing the compiler happen before the loop, so only the passes are
// timed. Each iteration compiles into the same program object again.
void ThreePasses(benchmark::State& state) {
    FileSequence text;
    text.LoadBytes(MixedSequence(kMaxLines));
    CSeqProgram program;
    CSeqCompiler compiler(program, text, text);
    for (auto _ : state) {
        // The passes run in this order, and && stops at the first that fails.
        bool ok =
            compiler.CompileLines() && compiler.CompileLabels() && compiler.CompileCode(nullptr);
        if (!ok) state.SkipWithError(text.LastMessage().c_str());
        benchmark::DoNotOptimize(program.m_pSeqCode.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxLines);
    // The rate flag multiplies the value by the iterations and divides by the time: 10 runs of
    // 55,000 lines in one second show as 550,000.
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kMaxLines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ThreePasses)->Unit(benchmark::kMillisecond);

void SplitArguments(benchmark::State& state) {
    const std::string line = "IF_FILEX(\"data.bin\", 12, \" 0D0A \", \"LABEL_ONE\", \"\")";
    ArgSlots slots;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseArgs(line, slots));
        // Makes the writes to the slots count as observed, so the optimiser cannot drop them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SplitArguments);

// pelnor --check of the same sequence, from process start to exit.
void CheckProcess(benchmark::State& state) {
    // An empty variable counts as unset and falls back to the path compiled in.
    const char* env = std::getenv("PELNOR_CHECK_BINARY");
    std::string binary = env && *env ? env : CHECK_BINARY;
    std::string path = "/tmp/pelnor_bench_" + std::to_string(getpid()) + ".seq";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a child opens it.
    std::ofstream(path, std::ios::binary) << MixedSequence(kMaxLines);
    for (auto _ : state) {
        char* argv[] = {binary.data(), const_cast<char*>("--check"), path.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn returns the error number itself, not -1, and does not search PATH.
        if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the check program");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the check failed");
            break;
        }
    }
    // The failure paths leave the loop by break, not return, so the temporary file is removed then
    // too.
    unlink(path.c_str());
    state.SetLabel(binary);
}
// The work happens in the child while this process waits, so wall-clock time is the measure.
BENCHMARK(CheckProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
}  // namespace pelnor::bench

BENCHMARK_MAIN();
