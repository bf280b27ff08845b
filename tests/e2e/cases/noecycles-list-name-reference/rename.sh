sed -e 's/nef_nmr_spectrum_noesy.peaks/nef_nmr_spectrum_n$oe%sy/' named.nef > hostile.nef
