# Render marked of four 12-megapixel projects against Edit, Save and Close of each, in the
# real application (run it under an X server, e.g. xvfb-run); ImageMagick scales the frames.
add_executable(projectBatchBench ${CMAKE_CURRENT_LIST_DIR}/projectBatchBench.cpp
               ${CMAKE_CURRENT_LIST_DIR}/benchApplication.cpp)
target_link_libraries(projectBatchBench PRIVATE orxapp)
target_compile_definitions(projectBatchBench PRIVATE ORX_TESTDATA_DIR="${ORX_TESTDATA_DIR}")
# The application reads "default.prefs" beside the running program.
configure_file(${CMAKE_SOURCE_DIR}/app/default.prefs ${CMAKE_CURRENT_BINARY_DIR}/default.prefs
               COPYONLY)
