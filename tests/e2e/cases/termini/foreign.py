# Rewrites a NEF file of this program as another program writes it: without
# the program's own tags, so that every residue has its component's name
# (MET for MET+, SER for SER-, DA for DA+). With a third argument "plain"
# the rows that name H1, H2, H3 or OXT are left out as well.
import re
import sys

text = open(sys.argv[1]).read()
text = re.sub(r"^ *_nef_sequence\.quarn_residue_name\n", "", text, flags=re.M)
text = re.sub(r"^ *_nef_nmr_meta_data\.quarn_atom_names .*\n", "", text, flags=re.M)
# The sequence rows lose their last value, the quarn_residue_name.
text = re.sub(r"^( +\S+ +\S+ +\S+ +(?:start|end|single|middle|\.)) +\S+ *$", r"\1", text, flags=re.M)
if sys.argv[3:] == ["plain"]:
    text = "".join(l for l in text.splitlines(True) if not re.search(r" (H[123]|OXT) ", l))
open(sys.argv[2], "w").write(text)
