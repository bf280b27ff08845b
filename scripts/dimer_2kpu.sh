#!/usr/bin/env bash
# The full-size structure calculation of the symmetric 2kpu homodimer: 20
# conformers, the best 5 kept, 15000 annealing steps each, weight_sym = 1.0
# during the annealing (0.05 for the gradient check), with the checks of
# tests/tools/dimer_2kpu.py (CI runs it smaller, see docs/PERFORMANCE.md).
# About a quarter of the conformers fold both chains alike (target function
# below 2), with 15000 steps as with 30000: of 10, the best 5 held two or
# three that had not.
#
#   scripts/dimer_2kpu.sh [quarn-binary]
#
# The data directory is $QUARN_DATA_DIR, else data/ of the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quarn=${1:-$root/build/src/core/quarn}
if [ ! -x "$quarn" ] || [ -d "$quarn" ]; then
  echo "$quarn: no such program" >&2
  echo "Usage: scripts/dimer_2kpu.sh [quarn-binary]" >&2
  exit 2
fi
exec /usr/bin/python3 "$root/tests/tools/dimer_2kpu.py" "$quarn" "$root/lib" "${QUARN_DATA_DIR:-$root/data}" \
  --structures 20 --keep 5 --steps 15000 --calc-weight-sym 1.0 --quality
