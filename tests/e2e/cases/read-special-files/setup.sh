# Special files in the places of input files: named pipes without a
# writer, links to devices without end.
mkfifo pipe.seq pipe.txt pipe.ucsf
ln -s /dev/zero zero.seq
ln -s /dev/urandom random.upl
ln -s /dev/zero zero.3D.param
ln -s /dev/zero zero.ucsf
