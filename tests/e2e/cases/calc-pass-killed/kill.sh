# Kills the quarn process that runs this script (the subprocess of a pass).
p=$PPID
while [ "$(cat /proc/$p/comm)" != quarn ]; do p=$(awk '{print $4}' /proc/$p/stat); done
kill -KILL "$p"
