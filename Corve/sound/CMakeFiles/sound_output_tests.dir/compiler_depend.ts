# CMAKE generated file: DO NOT EDIT!
# Timestamp file for compiler generated dependencies management for sound_output_tests.
