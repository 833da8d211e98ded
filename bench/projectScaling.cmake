# Edit, store and Close of projects of 10, 100 and 1,000 images in the real application, per
# image, and the start with projects files of 100, 1,000 and 3,000 projects with Edit of one,
# store and write, per project (run it under an X server, e.g. xvfb-run: `projectScalingBench
# [rounds [images|projects]]`); ImageMagick scales the frame.
add_executable(projectScalingBench ${CMAKE_CURRENT_LIST_DIR}/projectScalingBench.cpp
               ${CMAKE_CURRENT_LIST_DIR}/benchApplication.cpp)
target_link_libraries(projectScalingBench PRIVATE orxapp)
target_compile_definitions(projectScalingBench PRIVATE ORX_TESTDATA_DIR="${ORX_TESTDATA_DIR}")
