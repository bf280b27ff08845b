# Makes a duplex-like file of two strands from a PDB file of one strand:
# the same strand again as chain B, 30 A away, each strand with its 5'-
# and 3'-terminal atoms HO5' and HO3'. With "cif" gemmi writes the
# two strands as an mmCIF file instead.
import sys

atoms = [l for l in open(sys.argv[1]) if l.startswith("ATOM")]
out = []
for chain, dx in (("A", 0.0), ("B", 30.0)):
    for l in atoms:
        out.append(l[:21] + chain + l[22:30] + "%8.3f" % (float(l[30:38]) + dx) + l[38:])
    out.append("TER\n")
text = "".join(out) + "END\n"
if sys.argv[3:] == ["cif"]:
    import gemmi
    st = gemmi.read_pdb_string(text)
    st.setup_entities()
    st.make_mmcif_document().write_file(sys.argv[2])
else:
    open(sys.argv[2], "w").write(text)
