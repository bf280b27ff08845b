// Hooks through which later parts of the program (the target function,
// the contact potentials) add their set-up steps to the molecule build
// (molecule/build.h).
#pragma once

namespace quarn {

// Set-up steps of later parts of the program, called by build and iniseq
// when installed: the van der Waals atom data and the contact-potential
// lists (hydrogen bonds, hydrophobic contacts, solvent exposure); and
// the removal of the restraints between molecules of a multimer (angle
// identity, distance symmetry), which name atoms and angles of the old one.
struct MoleculeSetupHooks {
  void (*vdwatm)() = nullptr;
  void (*multimer_restraints)() = nullptr;
  void (*hbond_lists)() = nullptr;
  void (*hydrophobic_lists)() = nullptr;
  void (*sasa_lists)() = nullptr;
};
inline MoleculeSetupHooks molecule_setup_hooks;

}  // namespace quarn
