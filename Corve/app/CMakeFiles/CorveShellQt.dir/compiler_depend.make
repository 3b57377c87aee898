# Empty compiler generated dependencies file for CorveShellQt.
# This may be replaced when dependencies are built.
