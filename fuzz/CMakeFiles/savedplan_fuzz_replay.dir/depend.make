# Empty dependencies file for savedplan_fuzz_replay.
# This may be replaced when dependencies are built.
