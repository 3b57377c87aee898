# Empty compiler generated dependencies file for svgpath_fuzz_replay.
# This may be replaced when dependencies are built.
