#!/bin/sh
# Cases of data_file.sh in a scratch tree laid out as a clone with the
# shared data beside it: where each kind of file is found, and the exit
# status and message when it is missing.
#
#   data_file_test.sh path/to/data_file.sh
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/quarn/tests/tools" "$work/quarn/data/real" "$work/other/real" \
         "$work/shared/data/synthetic" "$work/quarn/data/synthetic"
cp "$1" "$work/quarn/tests/tools/data_file.sh"
run="$work/quarn/tests/tools/data_file.sh"
touch "$work/quarn/data/real/in-repo.nef" "$work/other/real/elsewhere.nef" \
      "$work/shared/data/synthetic/shared-only.ucsf" "$work/quarn/data/synthetic/both.ucsf" \
      "$work/shared/data/synthetic/both.ucsf"
root=$(cd "$work/quarn" && pwd)
failed=0
# data directory (empty: the default) | arguments | exit status | output
while IFS='|' read -r dir args status expect; do
  if [ -n "$dir" ]; then
    out=$(QUARN_DATA_DIR="$work/$dir" "$run" $args 2>&1)
  else
    out=$(env -u QUARN_DATA_DIR "$run" $args 2>&1)
  fi
  rc=$?
  expect=$(printf '%s' "$expect" | sed "s|@ROOT@|$root|g; s|@WORK@|$work|g")
  if [ "$rc" != "$status" ] || [ "$out" != "$expect" ]; then
    echo "FAILED: data_file.sh $args (QUARN_DATA_DIR=$dir): status $rc, output \"$out\";" \
         "expected $status, \"$expect\""
    failed=1
  fi
done <<'CASES'
|real/in-repo.nef|0|@ROOT@/data/real/in-repo.nef
|real/absent.nef|1|missing data file @ROOT@/data/real/absent.nef
other|real/elsewhere.nef|0|@WORK@/other/real/elsewhere.nef
other|real/in-repo.nef|1|missing data file @WORK@/other/real/in-repo.nef
|--optional synthetic/both.ucsf|0|@ROOT@/data/synthetic/both.ucsf
|--optional synthetic/shared-only.ucsf|0|@ROOT@/../shared/data/synthetic/shared-only.ucsf
|--optional synthetic/absent.ucsf|77|SKIPPED: optional data file synthetic/absent.ucsf not found in @ROOT@/data or @ROOT@/../shared/data
other|--optional synthetic/shared-only.ucsf|0|@ROOT@/../shared/data/synthetic/shared-only.ucsf
|--optional|2|usage: data_file.sh [--optional] REL
CASES
[ $failed -eq 0 ] && echo "data_file.sh: all cases passed"
exit $failed
