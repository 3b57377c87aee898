# Empty dependencies file for cssshadow_fuzz_replay.
# This may be replaced when dependencies are built.
