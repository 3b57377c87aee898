# CMAKE generated file: DO NOT EDIT!
# Timestamp file for compiler generated dependencies management for updatearchive_fuzz_replay.
