# Empty compiler generated dependencies file for appstate_fuzz_replay.
# This may be replaced when dependencies are built.
