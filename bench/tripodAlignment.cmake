# Tripod alignment of three 24-megapixel frames, as a ratio to loading them.
add_executable(tripodAlignmentBench ${CMAKE_CURRENT_LIST_DIR}/tripodAlignmentBench.cpp)
target_link_libraries(tripodAlignmentBench PRIVATE orxmodules orximage)
target_compile_definitions(tripodAlignmentBench PRIVATE ORX_TESTDATA_DIR="${ORX_TESTDATA_DIR}")
