import gemmi, sys
st = gemmi.read_structure(sys.argv[1])
for model in st:
    for ch in model:
        while len(ch) > int(sys.argv[3]):
            del ch[len(ch) - 1]
st.setup_entities()
st.make_mmcif_document().write_file(sys.argv[2])
