#!/usr/bin/env bash
# Runs one end-to-end case: quarn reads the case's "input" on standard
# input in a scratch directory that holds a copy of the case, and what it
# prints must equal the case's "expected" file.
#
# A case directory may hold:
#   input            standard input (none: empty input)
#   expected         the whole transcript (standard output and error); the
#                    build's platform identifier is written PLATFORM
#   status           the expected exit status (default 0)
#   expected-files/  files the run must leave behind, compared one by one
#                    with the file of the same relative path in the scratch
#                    directory (PLATFORM as in expected, the date of a
#                    PDB HEADER line DD-MON-YY); no case may leave
#                    a temporary (*.quarn-partial.*) behind
#   lib/             a test library directory: QUARNLIB points to its copy
#   env              extra environment, lines NAME=value (read by the shell
#                    inside the scratch directory, so $PWD is that directory)
#   args             command-line arguments of quarn, one per line
#   one-process-only marker: the parallel build does not run the case
#                    under mpirun (see CMakeLists.txt)
#   one-process-build-only  marker: only the one-process build runs the
#                    case (its forked passes; see CMakeLists.txt)
#   no-sanitizer     marker: a sanitizer build does not run the case (it
#                    limits the process below what the sanitizers need)
#   parallel-build-only  marker: only the parallel build runs the case,
#                    under mpirun (processes that differ)
#   terminal         marker: the input is typed at a pseudo-terminal by
#                    terminal.py, whose lines "#wait TEXT" and "#interrupt"
#                    wait for output and type Ctrl-C (one process only)
#   shared           names of fixtures in tests/e2e/shared/ (one per line)
#                    that several cases use, copied in beside the case's own
#   any other file   fixtures (macros, data files), copied along
#
# With QUARN_UPDATE_REFERENCE=1 the references (expected, and the files
# already under expected-files/) are rewritten from the run instead.
# QUARN_LAUNCHER (e.g. "mpirun -np 3") starts the parallel build.
set -u
quarn=$1
case "$quarn" in
  /*) ;;
  */*) quarn="$PWD/$quarn" ;;  # the run happens elsewhere
esac
case_dir=$(cd "$2" && pwd)
shared_dir=$(cd "$(dirname "$0")" && pwd)/shared
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$case_dir"/. "$work"/
rm -rf "$work/expected-files"
if [ -f "$case_dir/shared" ]; then
  while read -r f; do
    [ -n "$f" ] && cp "$shared_dir/$f" "$work/"
  done < "$case_dir/shared"
  rm -f "$work/shared"
fi
cd "$work" || exit 2

if [ -d lib ]; then
  export QUARNLIB="$work/lib"
fi
if [ -f env ]; then
  set -a
  # shellcheck disable=SC1091
  . ./env
  set +a
fi

input=/dev/null
[ -f input ] && input=input
args=()
if [ -f args ]; then
  mapfile -t args < args
fi
status=0
if [ -f terminal ]; then
  /usr/bin/python3 "$shared_dir/../terminal.py" "$quarn" "$input" > "$work/.actual.raw" 2>&1 || status=$?
else
  ${QUARN_LAUNCHER:-} "$quarn" "${args[@]}" < "$input" > "$work/.actual.raw" 2>&1 || status=$?
fi

# The platform identifier becomes PLATFORM, and the date of a PDB HEADER
# line DD-MON-YY, so that a reference holds on any machine and any day.
neutral() {
  sed -e 's/(linux64-intel-openmpi)/(PLATFORM)/' -e 's/(linux64-intel)/(PLATFORM)/' \
      -e '/^HEADER/s/[0-3][0-9]-[A-Z][A-Z][A-Z]-[0-9][0-9]/DD-MON-YY/' "$1"
}
neutral "$work/.actual.raw" > "$work/.actual"
# mpirun reports a non-zero exit status of a process, and the abort that
# ends all processes on a fatal error, in notices of its own after the
# program's output; the status is compared below.
# The runtime may log an error of its own while it reports the abort.
if [ -n "${QUARN_LAUNCHER:-}" ] && [ "$status" != 0 ]; then
  perl -0777 -pi -e 's/-{20,}\n(Primary job|mpirun detected|MPI_ABORT was invoked).*\z//s' "$work/.actual"
  perl -ni -e 'print unless /^\[[^\]]*\] \[\[\d+,\d+\],\d+\] ORTE_ERROR_LOG: /' "$work/.actual"
fi

if [ "${QUARN_UPDATE_REFERENCE:-0}" = 1 ]; then
  cp "$work/.actual" "$case_dir/expected"
  if [ -d "$case_dir/expected-files" ]; then
    (cd "$case_dir/expected-files" && find . -type f) | while read -r f; do
      if [ -f "$work/$f" ]; then neutral "$work/$f" > "$case_dir/expected-files/$f"; fi
    done
  fi
  exit 0
fi

failed=0
if [ ! -f "$case_dir/expected" ]; then
  echo "missing reference: $case_dir/expected"
  exit 1
fi
if ! diff -u "$case_dir/expected" "$work/.actual"; then
  echo "output of case $(basename "$case_dir") differs from its reference"
  failed=1
fi

if [ -d "$case_dir/expected-files" ]; then
  while read -r f; do
    if [ ! -f "$work/$f" ]; then
      echo "file ${f#./} was not written"
      failed=1
    elif ! neutral "$work/$f" | diff -u "$case_dir/expected-files/$f" - ; then
      echo "file ${f#./} differs from its reference"
      failed=1
    fi
  done < <(cd "$case_dir/expected-files" && find . -type f | sort)
fi

# No temporary of a file being written outlives the program.
leftover=$(cd "$work" && find . -name '*.quarn-partial.*' 2>/dev/null | head -5)
if [ -n "$leftover" ]; then
  echo "temporaries left behind:" $leftover
  failed=1
fi

want_status=0
[ -f "$case_dir/status" ] && want_status=$(cat "$case_dir/status")
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"
  failed=1
fi
exit $failed
