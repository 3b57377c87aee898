# Empty compiler generated dependencies file for app_bench.
# This may be replaced when dependencies are built.
