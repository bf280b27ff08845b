#!/usr/bin/env bash
# CPU time of the peak-list commands whose work grows with the list and the
# molecule together, on lists made from 2lci: its 134 residues repeated K
# times as one chain (134 K residues), with its shifts, a 2-D assigned
# NOESY list made from the pairs of its upper limits, and K copies of its
# 13C NOESY list (each copy moved by up to 0.05 ppm). For each K it times,
# with the program's cputime around the command alone:
#   sparky     read peaks of the 2-D list written as Sparky (the column
#              order found from the expected peaks)
#   c13        read peaks of the 13C list without its #INAME lines (the
#              same search in three dimensions)
#   normality  peaks normality of the 2-D list against a copy with a
#              tenth of its peaks dropped and the rest moved a little
#   overlap    peaks overlap pdeg of the 2-D list with its shifts
# and prints one line per command and size, so that two builds can be
# compared on a loaded machine; their reports should be the same.
#
#   bash bench/long_lists.sh quarn libdir [K ...]      (default K: 2 4 8)
#
# The normality table holds 8 bytes per pair of peaks (K=8: 8.5 GB); with
# QUARN_SKIP_NORMALITY=1 it is left out.
set -euo pipefail
quarn=$(realpath -e "$1")
lib=$(realpath "$2")
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(2 4 8)
root=$(cd "$(dirname "$0")/.." && pwd)
nef="${QUARN_DATA_DIR:-$root/data}/real/2lci/2lci.nef"
[ -f "$nef" ] || { echo "no data set $nef"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUARNLIB=$lib

run() {  # run DIR "setup commands" "timed command" label K
  printf '%b\nt0 = cputime\n%s\nprint "%s K=%s: ${cputime-t0} s"\nquit\n' "$2" "$3" "$4" "$5" |
    (cd "$1" && "$quarn" 2>&1) | grep -E "^ *$4 K=|ERROR" || true
}

mkdir -p "$work/base"
printf 'read nef %s info=none\nwrite seq base.seq info=none\nwrite prot base.prot info=none\nwrite upl base.upl info=none\npeaks select "** list=2" info=none\nwrite peaks cnoe.peaks info=none\nquit\n' "$nef" |
  (cd "$work/base" && "$quarn" > /dev/null 2>&1)

for k in "${sizes[@]}"; do
  d="$work/k$k"
  /usr/bin/python3 - "$work/base" "$d" "$k" <<'EOF'
import os, random, sys
base, out, k = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.makedirs(out, exist_ok=True)
random.seed(1)
R = 134
num = lambda s: int(s.lstrip('A'))
# The protein chain (A1 to A134), without the linker residues after it.
seq = [t for t in (l.split() for l in open(f'{base}/base.seq') if l.strip() and not l.startswith('#'))
       if t[1].startswith('A')]
with open(f'{out}/s.seq', 'w') as f:
    for c in range(k):
        for name, r in seq:
            f.write(f'{name:6s} {num(r) + c * R:6d}\n')
prot = [l.split() for l in open(f'{base}/base.prot') if l.strip() and not l.startswith('#')]
top = max(int(p[0]) for p in prot)
shift = {}
with open(f'{out}/s.prot', 'w') as f:
    for c in range(k):
        for e, v, dv, atom, r in prot:
            entry, rr = int(e) + c * top, num(r) + c * R
            f.write(f'{entry:6d} {float(v):8.3f} {float(dv):7.3f} {atom:6s} {rr:6d}\n')
            shift[(rr, atom)] = (entry, float(v))
upl = [l.split() for l in open(f'{base}/base.upl') if l.strip() and not l.startswith('#')]
pairs = []
for c in range(k):
    for t in upl:
        if len(t) < 7:
            continue
        a, b = (num(t[0]) + c * R, t[2]), (num(t[3]) + c * R, t[5])
        if a in shift and b in shift:
            pairs.append((shift[a], shift[b]))
head = '# Number of dimensions 2\n#INAME 1 H1\n#INAME 2 H2\n#SPECTRUM NOESY H1 H2\n'
with open(f'{out}/n2d.peaks', 'w') as f, open(f'{out}/n2db.peaks', 'w') as g:
    f.write(head)
    g.write(head)
    for i, (x, y) in enumerate(pairs, 1):
        f.write(f'{i:7d} {x[1] + random.gauss(0, 0.005):8.3f} {y[1] + random.gauss(0, 0.005):8.3f} 1 U   '
                f'{random.uniform(1e4, 1e6):.3E}  0.000E+00 e 0 {x[0]:5d} {y[0]:5d}\n')
        if random.random() >= 0.1:
            g.write(f'{i:7d} {x[1] + random.gauss(0, 0.01):8.3f} {y[1] + random.gauss(0, 0.01):8.3f} 1 U   '
                    f'1.000E+05  0.000E+00 e 0     0     0\n')
lines = open(f'{base}/cnoe.peaks').read().splitlines()
body = [l for l in lines if not l.startswith('#')]
spectrum = [l for l in lines if l.startswith('#SPECTRUM')][0].split()[1]
with open(f'{out}/c3d.peaks', 'w') as f:
    f.write(f'# Number of dimensions 3\n#SPECTRUM {spectrum}\n')
    i = 0
    for c in range(k):
        for l in body:
            t = l.split()
            i += 1
            p = [float(x) + (random.uniform(-0.05, 0.05) if c > 0 else 0.0) for x in t[1:4]]
            f.write(f'{i:7d} {p[0]:8.3f} {p[1]:8.3f} {p[2]:8.3f} ' + ' '.join(t[4:]) + '\n')
print(f'K={k}: {k * R} residues, {len(pairs)} 2-D peaks, {i} 13C peaks')
EOF
  printf 'read seq s.seq info=none\nread prot s.prot info=none\nread peaks n2d.peaks info=none\nwrite sparky s.sparky info=none\nquit\n' |
    (cd "$d" && "$quarn" > /dev/null 2>&1)
  setup='read seq s.seq info=none\nread prot s.prot info=none'
  run "$d" "$setup" "read peaks s.sparky info=none" sparky "$k"
  run "$d" "$setup" "read peaks c3d.peaks info=none" c13 "$k"
  if [ "${QUARN_SKIP_NORMALITY:-0}" != 1 ]; then
    run "$d" "$setup\nread peaks n2d.peaks info=none\nappend peaks n2db.peaks info=none" "peaks normality > norm.txt" normality "$k"
  fi
  run "$d" "$setup\nread peaks n2d.peaks info=none" "peaks overlap pdeg > overlap.txt" overlap "$k"
  rm -rf "$d"
done
