// The rdc command: selection, listing, editing, deletion and making of
// residual dipolar coupling restraints, alignment tensors from tensor
// residues, and the RDC statistics and SVD fit of the selected structures.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void rdccmd(Array<Str<1000>>& params, int& nparam);

// Shared by the rdc and pcs commands.
namespace orientation {

// Next free restraint identifier: one above the largest of ids(1..n).
int next_identifier(const Array<int>& ids, int n);

// Residue of the tensor action's option "residue"; 0 after an error.
int tensor_residue();

// The delete action: removes the restraints of kind (a selection kind of
// parse_selection) picked by the option "selection", copying the kept ones
// down with copy, and sets n to the number kept. Returns the number
// deleted, or -1 after an error (nothing changed). The group pointers
// of groups that lose members are set again for the members kept.
int delete_selected(Array<Str<1000>>& params, int& nparam, int kind, int& n, Array<int>& group,
                    void (*copy)(int i, int j));

// One kind of tensor (alignment or PCS): its count, axis atoms, group
// number (tensor number or sample) and parameters, and the routine that
// grows its arrays.
struct TensorSet {
  int& n;
  Array2<int>& atoms;
  Array<int>& group;
  Array<double>& magnitude;
  Array<double>& rhombicity;
  void (*grow)(int n);
};

// The tensor action: the tensor of the residue given, added with the next
// group number when the residue has none yet, takes the magnitude and
// rhombicity given.
void set_tensor(Array<Str<1000>>& params, int& nparam, const TensorSet& set);

}  // namespace orientation

}  // namespace quarn
