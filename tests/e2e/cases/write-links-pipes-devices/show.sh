# What became of the targets, and what the pipe's reader got.
for f in link.seq dangling.seq made/new.seq private.seq a.seq b.seq null.ucsf linktext.txt linkplot.ps pipe.seq pipe.txt; do
  stat -c '%N: %F, %h link(s)' "$f"
done
stat -c '%n: mode %a' private.seq a.seq
i=0
while { [ ! -f from-pipe.txt ] || [ ! -f from-pipe2.txt ]; } && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
echo "the pipes' readers got:"
cat from-pipe.txt from-pipe2.txt
echo "b.seq:"
cat b.seq
echo "realtext.txt:"
cat realtext.txt
head -1 realplot.ps
ls | grep -c quarn-partial
