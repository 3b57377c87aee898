# Empty dependencies file for platform_dbus_bench.
# This may be replaced when dependencies are built.
