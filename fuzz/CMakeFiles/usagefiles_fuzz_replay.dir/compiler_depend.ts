# CMAKE generated file: DO NOT EDIT!
# Timestamp file for compiler generated dependencies management for usagefiles_fuzz_replay.
