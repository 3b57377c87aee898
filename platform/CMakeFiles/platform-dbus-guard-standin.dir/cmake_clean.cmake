file(REMOVE_RECURSE
  "CMakeFiles/platform-dbus-guard-standin.dir/linux/tests/dbus/standin/main.cpp.o"
  "CMakeFiles/platform-dbus-guard-standin.dir/linux/tests/dbus/standin/main.cpp.o.d"
  "platform-dbus-guard-standin"
  "platform-dbus-guard-standin.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform-dbus-guard-standin.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
