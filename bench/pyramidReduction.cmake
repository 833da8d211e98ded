# Reduction of a 24-megapixel RGB half image to its full pyramid, against one streaming
# read+write pass over the finest level.
add_executable(pyramidReductionBench ${CMAKE_CURRENT_LIST_DIR}/pyramidReductionBench.cpp)
target_link_libraries(pyramidReductionBench PRIVATE orxpyramid)
