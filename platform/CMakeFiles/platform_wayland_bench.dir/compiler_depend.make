# Empty compiler generated dependencies file for platform_wayland_bench.
# This may be replaced when dependencies are built.
