# Empty compiler generated dependencies file for guard_bench.
# This may be replaced when dependencies are built.
