# Fills the design bundle's Fonts/ and Shaders/ (Textures/grain.png is made by design_grain).
#   cmake -DPACKAGES=<node_modules/@expo-google-fonts> -DBUNDLE=<…/CorveDesign_CorveDesign.bundle>
#         -DSHADERS=<CorveDesign/Shaders> -P AssembleBundle.cmake
# The faces come from the font packages that scripts/bootstrap installs; a missing one stops the
# build here with its path rather than leaving a bundle whose text falls back to another face.

set(_faces
    atkinson-hyperlegible-next/400Regular/AtkinsonHyperlegibleNext_400Regular.ttf
    atkinson-hyperlegible-next/500Medium/AtkinsonHyperlegibleNext_500Medium.ttf
    atkinson-hyperlegible-next/700Bold/AtkinsonHyperlegibleNext_700Bold.ttf
    atkinson-hyperlegible-mono/400Regular/AtkinsonHyperlegibleMono_400Regular.ttf
    atkinson-hyperlegible-mono/500Medium/AtkinsonHyperlegibleMono_500Medium.ttf
    atkinson-hyperlegible-mono/700Bold/AtkinsonHyperlegibleMono_700Bold.ttf)
set(_licences atkinson-hyperlegible-next/LICENSE_FONT atkinson-hyperlegible-mono/LICENSE_FONT)

set(_missing)
foreach(_file IN LISTS _faces _licences)
  if(NOT EXISTS "${PACKAGES}/${_file}")
    list(APPEND _missing "${PACKAGES}/${_file}")
  endif()
endforeach()
if(_missing)
  list(JOIN _missing "\n  " _list)
  message(FATAL_ERROR "CorveDesign: font files missing:\n  ${_list}\n"
                      "Run scripts/bootstrap to install the font packages (or set CORVE_FONT_PACKAGES).")
endif()

file(MAKE_DIRECTORY "${BUNDLE}/Fonts" "${BUNDLE}/Textures" "${BUNDLE}/Shaders")
foreach(_file IN LISTS _faces)
  get_filename_component(_name "${_file}" NAME)
  file(COPY_FILE "${PACKAGES}/${_file}" "${BUNDLE}/Fonts/${_name}" ONLY_IF_DIFFERENT)
endforeach()

# Both families are under the SIL Open Font License, each with its own copyright line: one
# LICENSE_FONT holds both texts.
set(_licence_text "")
foreach(_file IN LISTS _licences)
  file(READ "${PACKAGES}/${_file}" _text)
  get_filename_component(_family "${_file}" DIRECTORY)
  string(APPEND _licence_text "==> ${_family} <==\n\n${_text}\n")
endforeach()
file(WRITE "${BUNDLE}/Fonts/.LICENSE_FONT.new" "${_licence_text}")
file(COPY_FILE "${BUNDLE}/Fonts/.LICENSE_FONT.new" "${BUNDLE}/Fonts/LICENSE_FONT" ONLY_IF_DIFFERENT)
file(REMOVE "${BUNDLE}/Fonts/.LICENSE_FONT.new")

if(EXISTS "${SHADERS}")
  file(GLOB _shaders "${SHADERS}/*")
  foreach(_shader IN LISTS _shaders)
    get_filename_component(_name "${_shader}" NAME)
    file(COPY_FILE "${_shader}" "${BUNDLE}/Shaders/${_name}" ONLY_IF_DIFFERENT)
  endforeach()
endif()
