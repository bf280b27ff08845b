#!/usr/bin/env bash
# The full-size structure calculation of the protein-DNA complex 1nk2 from
# its NEF file: the two DNA strands and the homeodomain, 20 conformers by
# calc with the nucleic-acid protocol annealna after naring (closure of the
# sugar rings) and naform (helix torsion restraints of +-25 degrees), with
# the protein's stereo pairs swapping (swap := 1; see calc_1nk2.py), the
# best 10 kept, with the duplex checks of tests/tools/na_duplex.py (CI runs
# the DNA alone, see docs/PERFORMANCE.md). Further options go to
# tests/tools/calc_1nk2.py and override these (e.g. --structures, --steps,
# --nproc (default 3), --range, --seed, --phi; DNA-only results by leaving
# out --complex: run calc_1nk2.py directly).
#
#   scripts/calc_1nk2.sh [quarn-binary] [options]
#
# The data directory is $QUARN_DATA_DIR, else data/ of the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quarn=${1:-$root/build/src/core/quarn}
if [ ! -x "$quarn" ] || [ -d "$quarn" ]; then
  echo "$quarn: no such program" >&2
  echo "Usage: scripts/calc_1nk2.sh [quarn-binary] [options]" >&2
  exit 2
fi
shift || true
exec /usr/bin/python3 "$root/tests/tools/calc_1nk2.py" "$quarn" "$root/lib" "${QUARN_DATA_DIR:-$root/data}" \
  --complex --structures 20 --keep 10 --steps 10000 --range 25 "$@"
