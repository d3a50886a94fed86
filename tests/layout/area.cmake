# The floors test reads the tree's own sources.
target_compile_definitions(${TARGET} PRIVATE VERDALIS_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src")
