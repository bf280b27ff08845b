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

namespace quarn::writefiles_class {

// One line "(I6,2X,I6)" per row of the best-assignment table.
void write_assignment(const assigndata_class::assigndata& data, std::string_view name = "ass.txt");

// Reads an assignment file into the best-assignment table. ok is false
// (and the table unchanged) when the file is missing ("File not found",
// error), has not exactly one readable line per expected peak, or names
// an expected peak outside 1..nexp or a measured peak outside 0..npeaks of
// that expected peak's spectrum.
void read_ass(assigndata_class::assigndata& data, std::string_view name, bool& ok);

// One line "(I6,1X,A4,2X,I4,5(1X,F7.2))" per coh; a given name is also
// printed on a line of its own.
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

// Reads a table of reference shifts ("|"-separated fields: residue number
// n of residue n+1, then values of N, C, CA, CB, CG, CD, CE, ND, several
// separated by ";") into the reference frequencies of the cohs, and prints
// the result as a shift list.
void write_ureprot(assigndata_class::assigndata& data, std::string_view file);

}  // namespace quarn::writefiles_class
