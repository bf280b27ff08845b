set terminal svg
set output 'squares.svg'
set xlabel 'n'; set ylabel 'n squared'
plot 'squares.txt' using 1:2 with linespoints title 'n^2, 100% #1'
