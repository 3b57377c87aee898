# Empty dependencies file for sound_bench.
# This may be replaced when dependencies are built.
