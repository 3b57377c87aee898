# Empty compiler generated dependencies file for guard_standin.
# This may be replaced when dependencies are built.
