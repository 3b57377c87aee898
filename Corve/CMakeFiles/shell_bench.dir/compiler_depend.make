# Empty compiler generated dependencies file for shell_bench.
# This may be replaced when dependencies are built.
