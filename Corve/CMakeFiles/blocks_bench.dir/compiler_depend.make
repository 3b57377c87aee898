# Empty compiler generated dependencies file for blocks_bench.
# This may be replaced when dependencies are built.
