#!/bin/sh
# Self-checks of the standard residue library generator, and a check that
# regenerating gives the committed lib/standard.lib. Optional argument: the
# reference data directory (default $QUARN_DATA_DIR when set, else data/ of
# the repository).
set -e
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ge 1 ]; then
  exec python3 "$here/make_stdlib.py" --check --data "$1"
fi
exec python3 "$here/make_stdlib.py" --check
