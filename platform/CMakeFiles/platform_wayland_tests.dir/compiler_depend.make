# Empty compiler generated dependencies file for platform_wayland_tests.
# This may be replaced when dependencies are built.
