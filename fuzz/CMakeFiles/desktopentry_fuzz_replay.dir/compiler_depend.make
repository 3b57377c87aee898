# Empty compiler generated dependencies file for desktopentry_fuzz_replay.
# This may be replaced when dependencies are built.
