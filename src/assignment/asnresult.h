// Result actions of the assigncs command: the assignment out of the engine
// (files, shift list 1, atom assignments of the peaks), kept and restored
// best assignments, the assignment from given shifts, the peak-list check
// and the printed reports. Each runs after the command has parsed its
// options and tested the stage.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::assigncs {

// Writes name.txt (ass), name_info.txt (info) and, with prot, the cohs'
// frequencies as shift list 1 and the file name.prot; a blank name is the
// init option outname. With restore, shift list 1 gets its shifts back when
// name.prot cannot be written (off where only one process writes the file
// and every process must keep the same list).
void asn_write(bool prot, bool ass, bool info, std::string_view name, bool restore = true);
// Keeps the current assignment as the best one.
void asn_save();
// Makes the kept best assignment the current one.
void asn_load();
// Reads the assignment file of the init option outname and makes it the
// current assignment (stage 3); a file that does not fit leaves the
// assignment and the stage as they were.
void asn_loadfile();
// The current assignment into the program's peak lists.
void asn_setipa();
// Assigns every expected peak from the program's chemical shifts, or with
// reference from the reference shifts (stage 3).
void asn_freqass(bool reference);
// Checks the peak lists against the expected peaks (stage 3).
void asn_checkpeaklists(bool listpeaks);
// Lists the expected peaks of the atoms selected by the option atoms,
// only those of the named peak lists when lists is not blank.
void asn_printpeaks(std::string_view lists);
// Reads the atom selection of the option atoms.
void asn_printatominfo();
// Reads a table of reference shifts.
void asn_readtable(std::string_view file);

}  // namespace quarn::assigncs
