target_link_libraries(${TARGET} PRIVATE VerdalisHost VerdalisCanvasWebView)
add_dependencies(${TARGET} verdalis)
# The tests speak to the X server directly to close the real program's window.
target_link_libraries(${TARGET} PRIVATE xcb)
# The built drawing editor page and the script that builds it.
target_compile_definitions(${TARGET} PRIVATE VERDALIS_CANVAS_HOST_PAGE="${VERDALIS_CANVAS_HOST_PAGE}"
  VERDALIS_PROJECT_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(${TARGET} canvas_host_page)
# Every test here shows real windows on the one X display of the run and some click into them:
# two at once would click into each other's windows. They run one at a time.
# The drawing editor's page runs its large script without a GPU: on a busy machine its start alone
# can take minutes, and a suite holds several such tests.
set(AREA_TEST_PROPERTIES RESOURCE_LOCK host_display TIMEOUT 1800)
