# Imported targets for every library the project links.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenMP REQUIRED)
find_package(X11 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 CONFIG REQUIRED)
find_package(Imath 3 CONFIG REQUIRED)
find_package(OpenEXR 3 CONFIG REQUIRED)
find_package(TIFF REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(Boost REQUIRED)
find_package(Intl REQUIRED)
find_package(GTest REQUIRED)

pkg_check_modules(SIGCPP REQUIRED IMPORTED_TARGET sigc++-2.0)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)

# Debian's FLTK CMake config refers to files the package does not ship; find the parts directly.
find_path(FLTK_INCLUDE FL/Fl.H REQUIRED)
find_library(FLTK_LIB fltk REQUIRED)
find_library(FLTK_IMAGES_LIB fltk_images REQUIRED)
add_library(orx_fltk INTERFACE)
target_include_directories(orx_fltk SYSTEM INTERFACE ${FLTK_INCLUDE})
# The shared libfltk brings its own X11 dependencies; X11 itself is linked for the
# few direct Xlib calls (window properties).
target_link_libraries(orx_fltk INTERFACE ${FLTK_IMAGES_LIB} ${FLTK_LIB} ${X11_LIBRARIES}
  Threads::Threads ${CMAKE_DL_LIBS})

# vigra ships no CMake config on Debian.
find_path(VIGRA_INCLUDE vigra/impex.hxx REQUIRED)
find_library(VIGRA_IMPEX_LIB vigraimpex REQUIRED)
add_library(orx_vigra INTERFACE)
target_include_directories(orx_vigra SYSTEM INTERFACE ${VIGRA_INCLUDE})
target_link_libraries(orx_vigra INTERFACE ${VIGRA_IMPEX_LIB})

find_package(benchmark CONFIG)

# Registers a GoogleTest executable; every test runs under the project's Xvfb in test.sh.
# With DISPLAY the test opens windows: such tests take turns on the one X display, so
# that no window of another test covers the pixels they read back. The program's own
# state (the records of its temporary files) goes into the build folder, not the real HOME.
function(orx_add_test name)
  cmake_parse_arguments(T "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE ORX_TESTDATA_DIR="${ORX_TESTDATA_DIR}")
  set(lock "")
  if(T_DISPLAY)
    set(lock RESOURCE_LOCK x11display)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 300 PROPERTIES TIMEOUT 600 ${lock}
    ENVIRONMENT "XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.state")
endfunction()
include(GoogleTest)
