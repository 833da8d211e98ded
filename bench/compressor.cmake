# The Compressor's full-size save pass on two 18-megapixel pictures made from a shared HDR
# test image, against the Identity pass and a streaming floor; peers timed alike if installed.
add_executable(compressorBench ${CMAKE_CURRENT_LIST_DIR}/compressorBench.cpp)
target_link_libraries(compressorBench PRIVATE orxengine orximage)
target_compile_definitions(compressorBench PRIVATE
  ORX_TESTDATA_DIR="${ORX_TESTDATA_DIR}")
