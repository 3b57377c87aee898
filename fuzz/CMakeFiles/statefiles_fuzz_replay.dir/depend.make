# Empty dependencies file for statefiles_fuzz_replay.
# This may be replaced when dependencies are built.
