# The full-size save pass through Separation blending (Auto, Exif, Exif with an anchor),
# against the Average save pass over the same three 24-megapixel images.
add_executable(separationPassBench ${CMAKE_CURRENT_LIST_DIR}/separationPassBench.cpp)
target_link_libraries(separationPassBench PRIVATE orxengine)
