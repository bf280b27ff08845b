# Kills the quarn process that runs this script when it is the forked
# subprocess of a pass (its parent is quarn too); any other it leaves alone.
p=$PPID
while [ "$(cat /proc/$p/comm)" != quarn ]; do p=$(awk '{print $4}' /proc/$p/stat); done
parent=$(awk '{print $4}' /proc/$p/stat)
[ "$(cat /proc/$parent/comm)" = quarn ] && kill -KILL "$p"
exit 0
