# Empty dependencies file for platform_desktop_bench.
# This may be replaced when dependencies are built.
