# Empty dependencies file for platform_gnome_tests.
# This may be replaced when dependencies are built.
