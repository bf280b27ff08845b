# 251 copies of the structure in one.cor, in the own format
head -n 3 one.cor > many.cor
i=0
while [ $i -lt 251 ]; do tail -n +4 one.cor >> many.cor; i=$((i + 1)); done
