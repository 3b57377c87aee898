# Empty compiler generated dependencies file for interface_bench.
# This may be replaced when dependencies are built.
