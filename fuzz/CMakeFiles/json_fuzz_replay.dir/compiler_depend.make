# Empty compiler generated dependencies file for json_fuzz_replay.
# This may be replaced when dependencies are built.
