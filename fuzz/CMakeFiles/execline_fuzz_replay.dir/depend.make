# Empty dependencies file for execline_fuzz_replay.
# This may be replaced when dependencies are built.
