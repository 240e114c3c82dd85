# Outside libraries. FreeImage ships no pkg-config or CMake file, so it is found by hand.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
add_library(daub::freeimage INTERFACE IMPORTED)
set_target_properties(daub::freeimage PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${FREEIMAGE_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${FREEIMAGE_LIBRARY}")

# SimpleIni is header-only; Debian ships no ConvertUTF.h, so conversions are off.
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(daub::simpleini INTERFACE IMPORTED)
set_target_properties(daub::simpleini PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${SIMPLEINI_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS "SI_NO_CONVERSION")

# The six-axis controller is optional at run time, but the library is needed to build.
pkg_check_modules(SPNAV IMPORTED_TARGET spnav)
if(NOT SPNAV_FOUND)
  find_library(SPNAV_LIBRARY spnav)
  find_path(SPNAV_INCLUDE_DIR spnav.h)
  if(SPNAV_LIBRARY AND SPNAV_INCLUDE_DIR)
    add_library(PkgConfig::SPNAV INTERFACE IMPORTED)
    set_target_properties(PkgConfig::SPNAV PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${SPNAV_INCLUDE_DIR}"
      INTERFACE_LINK_LIBRARIES "${SPNAV_LIBRARY}")
    set(SPNAV_FOUND TRUE)
  endif()
endif()

# Models of today's formats (OBJ, glTF, FBX, ...) are read through assimp.
find_package(assimp REQUIRED)

if(DAUB_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(DAUB_BUILD_BENCH AND NOT DAUB_FUZZ)
  find_package(benchmark REQUIRED)
endif()
if(DAUB_BUILD_UI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
endif()
