# Empty compiler generated dependencies file for platform_x11_tests.
# This may be replaced when dependencies are built.
