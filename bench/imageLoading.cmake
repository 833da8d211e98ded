# Opening a 24-megapixel 16-bit TIFF and JPEG as shared images, as a ratio to vigra decoding them.
add_executable(imageLoadingBench ${CMAKE_CURRENT_LIST_DIR}/imageLoadingBench.cpp)
target_link_libraries(imageLoadingBench PRIVATE orxmodules orximage)
