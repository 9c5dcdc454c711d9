#!/bin/bash
# wine_startup.sh [BUILD_DIR] [ROUNDS]: start to first screen of the Windows
# program under wine, in an 80x25 tmux pane, against a program built the
# same way that only prints one line (console_probe without arguments: the
# floor, what any console program costs to start under wine). Milliseconds from the pane's creation to the text on its
# screen, polled every 2 ms; the median of ROUNDS (9) rounds, each taking
# the program and the floor in turn. Uses the build's wine prefix and a wine
# server of its own for the run.
set -euo pipefail
build=$(realpath "${1:-build/windows}")
rounds=${2:-9}
here=$(dirname "$(realpath "$0")")
session="$here/../tests/windows/wine-session"
run="$here/../cmake/wine-run $build/wine"
socket="quorl-wine-bench-$$"

"$session" start "$build/wine" >/dev/null
trap '"$session" stop "$build/wine" >/dev/null; tmux -L "$socket" kill-server 2>/dev/null || true' EXIT

time_to_screen() {  # COMMAND TEXT
    local start end
    start=$(date +%s%N)
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "$1; sleep 60" \; set -g window-size manual
    until tmux -L "$socket" capture-pane -p | grep -q "$2"; do sleep 0.002; done
    end=$(date +%s%N)
    tmux -L "$socket" kill-server
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

program=() floor=()
for ((i = 0; i < rounds; i++)); do
    program+=("$(time_to_screen "$run $build/quorl-switches.exe" "DEL  <JUMP")")
    floor+=("$(time_to_screen "$run $build/tests/windows/console_probe.exe" "^usage: console_probe")")
done
echo "start to first screen under wine, median of $rounds: quorl-switches $(printf '%s\n' "${program[@]}" | median) ms," \
     "floor (one line printed) $(printf '%s\n' "${floor[@]}" | median) ms"
echo "quorl-switches: ${program[*]}"
echo "floor:          ${floor[*]}"
