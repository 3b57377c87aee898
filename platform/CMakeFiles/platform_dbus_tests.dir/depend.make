# Empty dependencies file for platform_dbus_tests.
# This may be replaced when dependencies are built.
