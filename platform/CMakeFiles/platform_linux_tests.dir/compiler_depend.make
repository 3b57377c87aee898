# Empty compiler generated dependencies file for platform_linux_tests.
# This may be replaced when dependencies are built.
