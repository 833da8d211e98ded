# The profiling program on six 24-megapixel JPEGs, as a ratio to decoding them alone.
add_executable(responseMeasurementBench ${CMAKE_CURRENT_LIST_DIR}/responseMeasurementBench.cpp)
target_link_libraries(responseMeasurementBench PRIVATE orxresponse orximage)
