# Empty dependencies file for updatefeed_fuzz_replay.
# This may be replaced when dependencies are built.
