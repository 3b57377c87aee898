# Empty compiler generated dependencies file for platform-dbus-guard-standin.
# This may be replaced when dependencies are built.
