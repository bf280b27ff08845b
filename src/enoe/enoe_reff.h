// Cross-relaxation rates and effective distances of the eNOE cross peaks:
// the two-spin rate fitted to each normalised build-up (experimental or
// corrected for spin diffusion) and the distances that the rates give at
// the spectrometer field.
#pragma once

namespace quarn::enoe_reff {

// opt 1: sigexp = sigcorr and chiexp = chicorr from the measured
// build-ups; 2: sigcorr, chicorr and sdcorr from the build-ups times the
// spin-diffusion correction (an error when no spin-diffusion results are
// present: nothing changes); other values: sigcorr and chicorr from the
// measured build-ups. The rate is divided by the protonation level of the
// normalising atom (dimension 2 under normalisation mode 1, dimension 1
// under mode 2).
void enoesig(int opt);

// reffexp, reffcorr and reffdev of every cross peak at b0field MHz. The
// rates of the member pairs are fitted with the cross peak's own time list
// and proton counts.
void enoereff(double b0field);

// The two-spin fit data (sigdata) of cross peak c: mixing times, rates
// and proton counts; the build-up is sized but not filled.
void set_fit_data(int c);

}  // namespace quarn::enoe_reff
