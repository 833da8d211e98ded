# The whole road of three 24-megapixel JPEG frames to a saved TIFF 16 with the metadata copy
# (load, align, Average, Receptor, save), cold and warm, against the true decode, the TIFF write
# and the first touch of the memory it holds, and against luminance-hdr-cli; then Creative's
# render and write against enfuse; or, with --open under an X server, the real program's open.
# The peers come with tools/install-deps.sh --bench and are reported when missing.
add_executable(wholeRoadBench ${CMAKE_CURRENT_LIST_DIR}/wholeRoadBench.cpp
               ${CMAKE_CURRENT_LIST_DIR}/benchApplication.cpp)
target_link_libraries(wholeRoadBench PRIVATE orxapp JPEG::JPEG TIFF::TIFF)
target_compile_definitions(wholeRoadBench PRIVATE ORX_TESTDATA_DIR="${ORX_TESTDATA_DIR}")
