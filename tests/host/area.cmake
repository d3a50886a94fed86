target_link_libraries(${TARGET} PRIVATE VerdalisHost)
add_dependencies(${TARGET} verdalis)
# The tests speak to the X server directly to close the real program's window.
target_link_libraries(${TARGET} PRIVATE xcb)
