# Empty dependencies file for enforcement_bench.
# This may be replaced when dependencies are built.
