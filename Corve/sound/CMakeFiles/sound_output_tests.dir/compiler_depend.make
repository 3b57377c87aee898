# Empty compiler generated dependencies file for sound_output_tests.
# This may be replaced when dependencies are built.
