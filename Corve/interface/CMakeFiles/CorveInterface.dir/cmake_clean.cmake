file(REMOVE_RECURSE
  "CMakeFiles/CorveInterface.dir/ButtonStyles.cpp.o"
  "CMakeFiles/CorveInterface.dir/ButtonStyles.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/CSSShadow.cpp.o"
  "CMakeFiles/CorveInterface.dir/CSSShadow.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/Controls.cpp.o"
  "CMakeFiles/CorveInterface.dir/Controls.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/Fields.cpp.o"
  "CMakeFiles/CorveInterface.dir/Fields.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/FlowLayout.cpp.o"
  "CMakeFiles/CorveInterface.dir/FlowLayout.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/Grounds.cpp.o"
  "CMakeFiles/CorveInterface.dir/Grounds.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/HoldToClose.cpp.o"
  "CMakeFiles/CorveInterface.dir/HoldToClose.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/Icons.cpp.o"
  "CMakeFiles/CorveInterface.dir/Icons.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/Kit.cpp.o"
  "CMakeFiles/CorveInterface.dir/Kit.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/Lights.cpp.o"
  "CMakeFiles/CorveInterface.dir/Lights.cpp.o.d"
  "CMakeFiles/CorveInterface.dir/PathData.cpp.o"
  "CMakeFiles/CorveInterface.dir/PathData.cpp.o.d"
  "libCorveInterface.a"
  "libCorveInterface.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/CorveInterface.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
