# The lists' names: one with "$" and "%", one of a folder.
sed -e 's/nef_nmr_spectrum_noesy.peaks_2/nef_nmr_spectrum_../' \
    -e 's/nef_nmr_spectrum_noesy.peaks/nef_nmr_spectrum_n$oe%sy/' named.nef > hostile.nef
