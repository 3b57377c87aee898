# Empty dependencies file for shell_x11_tests.
# This may be replaced when dependencies are built.
