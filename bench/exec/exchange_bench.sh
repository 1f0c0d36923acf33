#!/usr/bin/env bash
# Request/response exchanges per second over a socat pty pair against one echo
# responder: pelnor --run in speed mode, then an expect script doing the same
# exchange on the same pair; pelnor --run again while recording the session
# journal. Also the tick rate of pelnor --run (Qt timers).
# Usage: bench/exec/exchange_bench.sh PELNOR [EXCHANGES]
set -euo pipefail
pelnor=$(realpath "$1")
n=${2:-5000}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
cleanup() {
  [ -n "${resp:-}" ] && kill "$resp" 2>/dev/null || true
  [ -n "${pair:-}" ] && kill "$pair" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

socat pty,raw,echo=0,link="$tmp/a" pty,raw,echo=0,link="$tmp/b" 2>/dev/null &
pair=$!
for _ in $(seq 100); do [ -e "$tmp/a" ] && [ -e "$tmp/b" ] && break; sleep 0.02; done
# The echo responder: socat itself, copying what arrives on the far end back.
socat -b 4096 FILE:"$tmp/b",raw,echo=0 PIPE &
resp=$!
sleep 0.5

to_seq() { sed 's/$/\r/' | iconv -f UTF-8 -t CP932 > "$1"; }
to_seq "$tmp/exchange.seq" <<SEQ
PORT(1)
OPEN
TIME_OUT(2)
WIN_SEQ(NON)
WIN_SND(NON)
WIN_RCV(NON)
SPEED_ON
LOOP($n)
RBUFF_CLR(1)
SENDS("PING\r")
RECES("\r")
LOOP_END
END
SEQ

now() { date +%s.%N; }
t0=$(now)
"$pelnor" --run "$tmp/exchange.seq" --port 1="$tmp/a" > /dev/null
t1=$(now)
pelnor_rate=$(echo "$n / ($t1 - $t0)" | bc -l)

# The same exchanges while recording the session journal.
t0=$(now)
"$pelnor" --run "$tmp/exchange.seq" --port 1="$tmp/a" --record "$tmp/exchange.journal" > /dev/null
t1=$(now)
recording_rate=$(echo "$n / ($t1 - $t0)" | bc -l)

cat > "$tmp/exchange.exp" <<EXP
set timeout 2
set n $n
spawn -open [open $tmp/a r+]
fconfigure \$spawn_id -translation binary -buffering none
for {set i 0} {\$i < \$n} {incr i} {
  send "PING\r"
  expect {
    "\r" {}
    timeout { puts "timeout"; exit 1 }
  }
}
EXP
t0=$(now)
expect "$tmp/exchange.exp" > /dev/null
t1=$(now)
expect_rate=$(echo "$n / ($t1 - $t0)" | bc -l)

printf 'exchanges over a pty pair: pelnor %8.0f/s   expect %8.0f/s   ratio %.2f\n' \
  "$pelnor_rate" "$expect_rate" "$(echo "$pelnor_rate / $expect_rate" | bc -l)"
printf 'exchanges while recording (--record): %8.0f/s   ratio to not recording %.2f (target >= 0.90)\n' \
  "$recording_rate" "$(echo "$recording_rate / $pelnor_rate" | bc -l)"

to_seq "$tmp/ticks.seq" <<SEQ
LOOP(3000)
STX_CHAR("02")
LOOP_END
SEQ
t0=$(now)
"$pelnor" --run "$tmp/ticks.seq" > /dev/null
t1=$(now)
printf 'tick, no speed mode, pelnor --run (Qt timers): %6.0f statements/s\n' \
  "$(echo "6002 / ($t1 - $t0)" | bc -l)"
