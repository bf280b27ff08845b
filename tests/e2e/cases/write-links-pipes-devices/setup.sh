# The targets: links to a file, to a name not yet made and to a device, a
# mode-600 file, a file with two hard links, a named pipe with its reader.
echo "old contents" > real.seq
ln -s real.seq link.seq
mkdir made
ln -s made/new.seq dangling.seq
echo "old" > private.seq
chmod 600 private.seq
echo "old" > a.seq
chmod 640 a.seq
ln a.seq b.seq
ln -s /dev/null null.ucsf
echo "old text" > realtext.txt
ln -s realtext.txt linktext.txt
echo "old plot" > realplot.ps
ln -s realplot.ps linkplot.ps
mkfifo pipe.seq
(timeout 20 cat pipe.seq > from-pipe.part; mv from-pipe.part from-pipe.txt) &
mkfifo pipe.txt
(timeout 20 cat pipe.txt > from-pipe2.part; mv from-pipe2.part from-pipe2.txt) &
