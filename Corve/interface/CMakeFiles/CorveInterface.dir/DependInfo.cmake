
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/interface/ButtonStyles.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/ButtonStyles.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/ButtonStyles.cpp.o.d"
  "/work/main/Corve/interface/CSSShadow.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/CSSShadow.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/CSSShadow.cpp.o.d"
  "/work/main/Corve/interface/Controls.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/Controls.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/Controls.cpp.o.d"
  "/work/main/Corve/interface/Fields.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/Fields.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/Fields.cpp.o.d"
  "/work/main/Corve/interface/FlowLayout.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/FlowLayout.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/FlowLayout.cpp.o.d"
  "/work/main/Corve/interface/Grounds.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/Grounds.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/Grounds.cpp.o.d"
  "/work/main/Corve/interface/HoldToClose.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/HoldToClose.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/HoldToClose.cpp.o.d"
  "/work/main/Corve/interface/Icons.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/Icons.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/Icons.cpp.o.d"
  "/work/main/Corve/interface/Kit.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/Kit.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/Kit.cpp.o.d"
  "/work/main/Corve/interface/Lights.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/Lights.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/Lights.cpp.o.d"
  "/work/main/Corve/interface/PathData.cpp" "Corve/interface/CMakeFiles/CorveInterface.dir/PathData.cpp.o" "gcc" "Corve/interface/CMakeFiles/CorveInterface.dir/PathData.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/CorveDesign/CMakeFiles/CorveDesign.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
