# Empty compiler generated dependencies file for corve-uninstall-probe.
# This may be replaced when dependencies are built.
