# Empty dependencies file for platform_x11_bench.
# This may be replaced when dependencies are built.
