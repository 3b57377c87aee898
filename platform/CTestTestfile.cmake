# CMake generated Testfile for 
# Source directory: /work/main/platform
# Build directory: /work/main/platform
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/platform/platform_tests[1]_include.cmake")
include("/work/main/platform/platform_linux_tests[1]_include.cmake")
include("/work/main/platform/platform_x11_tests[1]_include.cmake")
include("/work/main/platform/platform_wayland_tests[1]_include.cmake")
include("/work/main/platform/platform_dbus_tests[1]_include.cmake")
include("/work/main/platform/platform_gnome_tests[1]_include.cmake")
include("/work/main/platform/platform_browser_tests[1]_include.cmake")
