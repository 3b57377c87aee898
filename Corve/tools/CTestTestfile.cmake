# CMake generated Testfile for 
# Source directory: /work/main/Corve/tools
# Build directory: /work/main/Corve/tools
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("account-probe")
subdirs("update-probe")
subdirs("render")
subdirs("uninstall-probe")
subdirs("onboarding-probe")
