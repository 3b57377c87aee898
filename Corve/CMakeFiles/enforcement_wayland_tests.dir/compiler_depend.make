# Empty compiler generated dependencies file for enforcement_wayland_tests.
# This may be replaced when dependencies are built.
