# Empty dependencies file for platform_kwin_bench.
# This may be replaced when dependencies are built.
