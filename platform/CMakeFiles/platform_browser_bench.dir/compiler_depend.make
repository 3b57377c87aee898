# Empty compiler generated dependencies file for platform_browser_bench.
# This may be replaced when dependencies are built.
