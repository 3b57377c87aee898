# Empty compiler generated dependencies file for httpreceiver_fuzz_replay.
# This may be replaced when dependencies are built.
