target_link_libraries(${TARGET} PRIVATE VerdalisHost)
add_dependencies(${TARGET} verdalis)
