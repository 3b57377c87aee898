# Empty compiler generated dependencies file for url_fuzz_replay.
# This may be replaced when dependencies are built.
