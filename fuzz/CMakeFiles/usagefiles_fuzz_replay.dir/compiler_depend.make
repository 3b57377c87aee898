# Empty compiler generated dependencies file for usagefiles_fuzz_replay.
# This may be replaced when dependencies are built.
