# Empty dependencies file for CorveInterface.
# This may be replaced when dependencies are built.
