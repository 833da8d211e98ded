# The full-size save pass (three 24-megapixel RGB half images -> Average -> luminance ->
# Receptor -> post-processing into RGB half), against one streaming pass over the same bytes;
# given an Exif orientation, the turned write of the result as TIFF 16 against the upright one.
add_executable(savePassBench ${CMAKE_CURRENT_LIST_DIR}/savePassBench.cpp)
target_link_libraries(savePassBench PRIVATE orxengine orximage)
