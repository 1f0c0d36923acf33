#!/usr/bin/env bash
# Runs every fuzz target of BUILD_DIR for a bounded number of inputs, starting
# from the seed corpus in fuzz/corpus/<target>. New inputs go to a scratch
# directory, so the seeds stay as committed. Exits non-zero on the first crash,
# leak, hang or sanitizer report.
set -euo pipefail
build="$(cd "${1:?usage: fuzz/run.sh BUILD_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

run() {
    local target="$1" runs="$2" maxlen="$3"
    local binary
    binary="$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)"
    if [ -z "$binary" ]; then
        echo "fuzz: $target not built in $build" >&2
        return 1
    fi
    mkdir -p "$scratch/$target"
    echo "== fuzz $target ($runs inputs)"
    (cd "$scratch" && "$binary" -runs="$runs" -max_len="$maxlen" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$scratch/$target" "$here/corpus/${target%_fuzz}")
}

run parse_args_fuzz 2000000 300
run compile_fuzz 150000 4096
run journal_line_fuzz 1000000 400
run journal_timeline_fuzz 100000 4096
run lsp_fuzz 30000 4096
run journal_replay_fuzz 100000 4096
