# Empty compiler generated dependencies file for CorveSound.
# This may be replaced when dependencies are built.
