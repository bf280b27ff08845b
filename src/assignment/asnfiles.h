// Text files of the assignment engine (module writefiles_class): the
// assignment file (written and read back), the coh information file and
// the reader of a table of reference shifts. Files are written by the first
// process only; every process reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assignment/asndata_records.h"
#include "support/offset_array.h"

namespace quarn::writefiles_class {

// One line "(I6,2X,I6)" per row of the best-assignment table; without a
// name (or a blank one) to "ass.txt".
void write_assignment(const assigndata_class::assigndata& data, std::string_view name = {});

// Reads an assignment file into the best-assignment table. ok is false
// (and the table unchanged) when the file is missing ("File not found",
// error), has not exactly one readable line per expected peak, or names
// an expected peak outside 1..exps.npeaks or a measured peak outside 0..npeaks of
// that expected peak's spectrum.
void read_ass(assigndata_class::assigndata& data, std::string_view name, bool& ok);

// One line "(I6,1X,A4,2X,I4,5(1X,F7.2))" per coh, to "score.txt" without a
// name (or with a blank one); a given name is also printed on a line of
// its own.
void write_cohinformation(const assigndata_class::assigndata& data, std::string_view name = {});

// One report per spectrum, its peak-list name followed by ".expeaks.asn":
// one line per expected peak with its assignment, the agreement of each
// dimension with the reference and the reference letter (E: measured peaks
// at the reference position, M: none, ?: no complete reference).
void write_exppeaks(assigndata_class::assigndata& data);

// Appends one line (generation, matching cohs, refagree, score and the
// optional time) to "correct.txt", or to part + "_stat_corr.txt".
void write_correct(const assigndata_class::assigndata& data, std::int32_t generation,
                   std::optional<std::string_view> part = std::nullopt,
                   std::optional<std::int32_t> seconds = std::nullopt);

// Writers that no command calls. Like the others they check the file name
// against restricted mode and write on the first process only; a file
// that cannot be written is an error.
//
// The module holds no statistics file open between calls (every writer
// writes its file whole and closes it), so there is nothing to close.
void end_statistics();
// "pathstat.txt": "(I2)" the number of spectra; per spectrum "(I2)" its
// id, "(A)" its name and one "(I4,I5)" line per row k of the column of
// that spectrum in the two tables (first(k, s), second(k, s)); a spectrum
// beyond a table's columns gets no rows.
void write_pathstatistics(const assigndata_class::assigndata& data, const Array2<std::int32_t>& first,
                          const Array2<std::int32_t>& second);
// The reference shifts of the cohs with expected peaks, as a shift list
// that fixes the backbone: one line "(I6,1X,F7.3,1X,F6.3,1X,A4,2X,I4)"
// (coh id, shift, 0.000, name, residue) per coh with expected peaks and a
// reference; the atoms named N, H, C and HA carry their reference value,
// every other atom 999.000 (no shift). Without a name (or a blank one) to
// "fixShifts.prot".
void write_protfixshifts(const assigndata_class::assigndata& data, std::string_view name = {});
// One line "(I6,1X,A4,2X,I4,4(1X,F7.2))" per coh: id, name, residue,
// emaloc, emavar, emasame, emareset.
void write_cohreliability(const assigndata_class::assigndata& data, std::string_view name);
// The header "local, MutInf,expInAll, nrpeaks, doubass, %ass, avg, stdev"
// and per coh with expected peaks one line
// "(I6,1X,A4,2X,I4,3(1X,F7.2),2(1X,I3),5(1X,F7.2),1X,A1)": id, name,
// residue, locscore, score, the summed pexist of its expected peaks over
// all spectra, its number of expected peaks, of those assigned to a shared
// measured peak, the percentage assigned, emaloc, the root of emavar,
// emasame, emareset, and "=" when its frequency matches the reference,
// else "!". Without a name (or a blank one) to "score.txt".
void write_cohinfoall(const assigndata_class::assigndata& data, std::string_view name = {});
// name + ".expeaks.path": per expected peak "(I5,1X)" its id, its label,
// and "(3X,A,F5.2,2X,I2)" with "p:", its path probability pexist0 and its
// kind.
void write_exppeakspath(const assigndata_class::assigndata& data, std::string_view name);
// name + "_ass.peaks": the measured peaks of spectrum s as an assigned
// XEASY peak list: "# Number of dimensions " n, "#FORMAT xeasy", and
// "#QUARNFORMAT " followed by the edit list of the lines; per peak its
// number in its list, its positions, colour 1, type "U", the volume of the
// program's peak and 0.0, "e", 0 and per dimension the coh ("name.resnum")
// of the first expected peak assigned to it, "-" for none.
void write_asspeaks2(const assigndata_class::assigndata& data, std::int32_t s, std::string_view name);

// Reads a table of reference shifts ("|"-separated fields: residue number
// n of residue n+1, then values of N, C, CA, CB, CG, CD, CE, ND, several
// separated by ";") into the reference frequencies of the cohs, and prints
// the result as a shift list. A table with an illegal residue number or
// value is refused whole: the reference frequencies stay as they were and
// nothing is printed.
void write_ureprot(assigndata_class::assigndata& data, std::string_view file);

}  // namespace quarn::writefiles_class
