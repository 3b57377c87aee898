# Empty dependencies file for updatearchive_fuzz_replay.
# This may be replaced when dependencies are built.
