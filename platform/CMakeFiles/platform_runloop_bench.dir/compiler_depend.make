# Empty compiler generated dependencies file for platform_runloop_bench.
# This may be replaced when dependencies are built.
