# A folder's library is every .cpp file in it and its subfolders, except subfolders that
# are targets of their own (they have a CMakeLists.txt); the remaining arguments are passed
# to target_link_libraries. A folder without sources yet makes no target.
# Includes name their folder from the repository root, which every target exports.
function(orx_add_folder_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_targets ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file ${own_targets})
    get_filename_component(sub ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${sub}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(${name} ${ARGN})
  endif()
endfunction()

# One test executable per *Test.cpp file of a tests folder, linked to `libs`.
# DISPLAY marks tests that open windows (see orx_add_test).
function(orx_add_folder_tests)
  cmake_parse_arguments(T "DISPLAY" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Fixture.cpp)
  foreach(t ${tests})
    get_filename_component(name ${t} NAME_WE)
    if(T_DISPLAY)
      orx_add_test(${name} DISPLAY SOURCES ${t} ${helpers} LIBS ${T_LIBS})
    else()
      orx_add_test(${name} SOURCES ${t} ${helpers} LIBS ${T_LIBS})
    endif()
  endforeach()
endfunction()

# Every subfolder (listed in subsystem order) that has a CMakeLists.txt.
function(orx_add_existing_subdirectories)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()
