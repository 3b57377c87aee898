file(REMOVE_RECURSE
  "CMakeFiles/platform_dbus_bench.dir/linux/bench/dbus/DBusBench.cpp.o"
  "CMakeFiles/platform_dbus_bench.dir/linux/bench/dbus/DBusBench.cpp.o.d"
  "platform_dbus_bench"
  "platform_dbus_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_dbus_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
