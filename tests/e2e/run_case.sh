#!/usr/bin/env bash
# Runs one end-to-end case: quarn reads the case's "input" on standard
# input (in a scratch directory holding a copy of the case), and what it
# prints must equal the case's "expected" file. The build's platform
# identifier in the banner is written as PLATFORM in expected files.
# With QUARN_UPDATE_REFERENCE=1 the expected file is rewritten instead.
set -u
quarn=$1
case_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$case_dir"/. "$work"/
cd "$work" || exit 2
input=/dev/null
[ -f input ] && input=input
status=0
# QUARN_LAUNCHER (e.g. "mpirun -np 2") runs the parallel build.
${QUARN_LAUNCHER:-} "$quarn" < "$input" > actual.raw 2>&1 || status=$?
sed -e 's/(linux64-intel-openmpi)/(PLATFORM)/' -e 's/(linux64-intel)/(PLATFORM)/' actual.raw > actual
want_status=0
[ -f status ] && want_status=$(cat status)
if [ "${QUARN_UPDATE_REFERENCE:-0}" = 1 ]; then
  cp actual "$case_dir/expected"
  exit 0
fi
if [ ! -f expected ]; then
  echo "missing reference: $case_dir/expected"
  exit 1
fi
if ! diff -u expected actual; then
  echo "output of case $(basename "$case_dir") differs from its reference"
  exit 1
fi
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"
  exit 1
fi
