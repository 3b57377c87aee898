# Empty compiler generated dependencies file for CorveGuardCore.
# This may be replaced when dependencies are built.
