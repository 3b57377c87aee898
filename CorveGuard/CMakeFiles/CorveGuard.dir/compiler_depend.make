# Empty compiler generated dependencies file for CorveGuard.
# This may be replaced when dependencies are built.
