# CMAKE generated file: DO NOT EDIT!
# Timestamp file for compiler generated dependencies management for url_fuzz_replay.
