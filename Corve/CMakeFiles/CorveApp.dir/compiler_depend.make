# Empty compiler generated dependencies file for CorveApp.
# This may be replaced when dependencies are built.
