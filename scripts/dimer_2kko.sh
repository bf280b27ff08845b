#!/usr/bin/env bash
# The full-size structure calculation of the real symmetric homodimer 2kko
# from its deposited restraints: 20 conformers, the best 10 kept, 15000
# annealing steps each, weight_ide = 1.0 and weight_sym = 0.05, with the
# checks of tests/tools/dimer_2kko.py (CI runs it smaller, see
# docs/PERFORMANCE.md). Further options go to the check (--seed K, --nproc P).
#
#   scripts/dimer_2kko.sh [quarn-binary] [options]
#
# The data directory is $QUARN_DATA_DIR, else data/ of the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quarn=${1:-$root/build/src/core/quarn}
if [ ! -x "$quarn" ] || [ -d "$quarn" ]; then
  echo "$quarn: no such program" >&2
  echo "Usage: scripts/dimer_2kko.sh [quarn-binary] [options]" >&2
  exit 2
fi
shift || true
exec /usr/bin/python3 "$root/tests/tools/dimer_2kko.py" "$quarn" "$root/lib" "${QUARN_DATA_DIR:-$root/data}" \
  --structures 20 --keep 10 --steps 15000 "$@"
