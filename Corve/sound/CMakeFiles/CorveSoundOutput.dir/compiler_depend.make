# Empty compiler generated dependencies file for CorveSoundOutput.
# This may be replaced when dependencies are built.
