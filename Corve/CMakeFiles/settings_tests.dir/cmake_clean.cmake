file(REMOVE_RECURSE
  "CMakeFiles/settings_tests.dir/__/ui/tests/Golden.cpp.o"
  "CMakeFiles/settings_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/BlockScreenLineTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/BlockScreenLineTests.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/SettingsEditingTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/SettingsEditingTests.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/SettingsLookTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/SettingsLookTests.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/SettingsViewTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/SettingsViewTests.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/UninstallerLinuxTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/UninstallerLinuxTests.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/UninstallerTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/UninstallerTests.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/UpdaterFeedTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/UpdaterFeedTests.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/UpdaterTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/UpdaterTests.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/UpdaterViewsTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/UpdaterViewsTests.cpp.o.d"
  "CMakeFiles/settings_tests.dir/settings/tests/WhatsNewTests.cpp.o"
  "CMakeFiles/settings_tests.dir/settings/tests/WhatsNewTests.cpp.o.d"
  "settings_tests"
  "settings_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/settings_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
