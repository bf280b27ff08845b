set terminal svg
set output 'squares.svg'
set xlabel 'n'; set ylabel 'n squared'
plot 'squares.txt' using 1:($2/10) with linespoints title 'n^2/10, 100% #1'
set table 'table2.txt'; replot
