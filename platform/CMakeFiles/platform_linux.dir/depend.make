# Empty dependencies file for platform_linux.
# This may be replaced when dependencies are built.
