# CMake generated Testfile for 
# Source directory: /work/main/CorveGuard
# Build directory: /work/main/CorveGuard
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/CorveGuard/guard_tests[1]_include.cmake")
