# Refusing OpenEXR files whose headers claim far more pixels than they hold, as a ratio to
# opening the same files at their true size; the files are made with the tests' helpers.
add_executable(claimedSizeBench ${CMAKE_CURRENT_LIST_DIR}/claimedSizeBench.cpp
  ${CMAKE_SOURCE_DIR}/tests/image/exrFixture.cpp ${CMAKE_SOURCE_DIR}/tests/image/imageTestFixture.cpp)
target_link_libraries(claimedSizeBench PRIVATE orximage)
target_compile_definitions(claimedSizeBench PRIVATE ORX_TESTDATA_DIR="${ORX_TESTDATA_DIR}")
