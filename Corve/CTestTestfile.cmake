# CMake generated Testfile for 
# Source directory: /work/main/Corve
# Build directory: /work/main/Corve
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/Corve/shell_tests[1]_include.cmake")
include("/work/main/Corve/enforcement_tests[1]_include.cmake")
include("/work/main/Corve/blocks_tests[1]_include.cmake")
include("/work/main/Corve/dashboard_tests[1]_include.cmake")
include("/work/main/Corve/onboarding_tests[1]_include.cmake")
include("/work/main/Corve/account_tests[1]_include.cmake")
include("/work/main/Corve/settings_tests[1]_include.cmake")
include("/work/main/Corve/enforcement_x11_tests[1]_include.cmake")
include("/work/main/Corve/enforcement_wayland_tests[1]_include.cmake")
subdirs("interface")
subdirs("tools")
