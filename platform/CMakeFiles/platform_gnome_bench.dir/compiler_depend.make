# Empty compiler generated dependencies file for platform_gnome_bench.
# This may be replaced when dependencies are built.
