    7 ARG  NE      7 ARG  CB      1.00
