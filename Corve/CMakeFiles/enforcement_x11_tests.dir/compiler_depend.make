# Empty compiler generated dependencies file for enforcement_x11_tests.
# This may be replaced when dependencies are built.
