# CMAKE generated file: DO NOT EDIT!
# Timestamp file for compiler generated dependencies management for appstate_fuzz_replay.
