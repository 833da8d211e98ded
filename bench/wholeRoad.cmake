# The whole road of three 24-megapixel JPEG frames to a saved TIFF 16 (load, align, Average,
# Receptor, save), against decoding the three files and writing one TIFF 16; then Creative's
# render and write against enfuse (Debian package enfuse, reported when missing).
add_executable(wholeRoadBench ${CMAKE_CURRENT_LIST_DIR}/wholeRoadBench.cpp)
target_link_libraries(wholeRoadBench PRIVATE orxapp JPEG::JPEG TIFF::TIFF)
target_compile_definitions(wholeRoadBench PRIVATE ORX_TESTDATA_DIR="${ORX_TESTDATA_DIR}")
