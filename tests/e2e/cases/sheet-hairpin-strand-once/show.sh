# The strands of the mmCIF file: one row per strand, five in sheet A.
sed -n '/^_struct_sheet.number_strands/,/^#/p' sheet.cif
sed -n '/^_struct_sheet_range.end_auth_seq_id/,/^#/p' sheet.cif
