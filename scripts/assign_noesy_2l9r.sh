#!/usr/bin/env bash
# Automated chemical-shift assignment of the real protein 2l9r from its
# three NOESY lists and synthetic backbone lists, at full size.
#
#   scripts/assign_noesy_2l9r.sh quarn libdir [workdir] [processes]
#
# Runs tests/tools/assign_noesy_2l9r.py (input, options and figures are
# described there): a bundle of 10 conformers (10000 steps, best 5) from
# the NEF restraints on the given processes (default 4), expected NOESY
# peaks within 5 A in at least 4 of the 5 kept conformers, the macro
# shiftassign with its default schedule (population 50, 60 generations of
# 5000 iterations) and the accuracies of the lists (0.03 ppm 1H, 0.4 ppm
# 13C/15N; the NOESY lists have no tolerance line), and, at the same time,
# the same run with the expected peaks of the generic chain (no structure;
# reported only). Prints the shares of correct, wrong
# and unassigned shifts per atom class, of the NOESY peaks with their
# reference pair, and the wall times; exits 1 below the floors of the
# script (aliphatic 1H at least 70 % correct and at most 15 % wrong,
# backbone at least 90 %, reference pairs at least 50 %). With a workdir
# the files of both runs stay there. Figures: docs/PERFORMANCE.md; the CI
# check tools.assign_noesy_2l9r runs it reduced.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "Usage: scripts/assign_noesy_2l9r.sh quarn libdir [workdir] [processes]" >&2
  exit 2
fi
quarn=$(realpath -e "$1")
if [ ! -x "$quarn" ] || [ -d "$quarn" ]; then
  echo "$1: no such program" >&2
  exit 2
fi
lib=$(realpath "$2")
procs=${4:-4}
tools=$(cd "$(dirname "$0")/../tests/tools" && pwd)
data=$(dirname "$(dirname "$(dirname "$("$tools/data_file.sh" real/2l9r/2l9r.nef)")")")
work=()
if [ -n "${3:-}" ]; then
  mkdir -p "$3"
  work=(--workdir "$(realpath "$3")")
fi
exec /usr/bin/python3 "$tools/assign_noesy_2l9r.py" "$quarn" "$lib" "$data" \
  --structures 10 --keep 5 --steps 10000 --nproc "$procs" --expected "distance=5.0 structures=4" \
  --options "accH=0.03 accN=0.4 accC=0.4" \
  --generic --floors 0.70,0.90,0.50 "${work[@]}"
