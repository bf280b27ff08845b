# Written copies after a read against those before it: one line of
# verdict in verdict.txt.
verdict="    written copies as before"
for a in after-*; do
  b=before-${a#after-}
  if [ ! -f "$b" ]; then verdict="    $a written, none before"; break; fi
  if ! cmp -s "$a" "$b"; then verdict="    $a differs from $b"; break; fi
done
for b in before-*; do
  [ -f "after-${b#before-}" ] || { verdict="    $b not written again"; break; }
done
echo "$verdict" > verdict.txt
