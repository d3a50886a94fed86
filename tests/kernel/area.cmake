# The https test server makes its own certificate with OpenSSL.
target_link_libraries(${TARGET} PRIVATE OpenSSL::Crypto OpenSSL::SSL)
# The floors test reads the tree's own sources and tests, and knows which headers draw: the
# widget library's folders and Qt's widget modules.
set(QT_WIDGET_HEADER_DIRS "")
foreach(QT_TARGET Qt6::Widgets Qt6::SvgWidgets Qt6::PdfWidgets Qt6::WebEngineWidgets)
  get_target_property(DIRS ${QT_TARGET} INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER DIRS INCLUDE REGEX "/Qt[A-Za-z]*Widgets$")
  list(APPEND QT_WIDGET_HEADER_DIRS ${DIRS})
endforeach()
list(JOIN QT_WIDGET_HEADER_DIRS ":" QT_WIDGET_HEADER_DIRS)
list(JOIN VERDALIS_WIDGET_FOLDERS ":" WIDGET_FOLDERS)
target_compile_definitions(${TARGET} PRIVATE VERDALIS_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src"
  VERDALIS_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests" VERDALIS_QT_WIDGET_HEADER_DIRS="${QT_WIDGET_HEADER_DIRS}"
  VERDALIS_WIDGET_FOLDERS="${WIDGET_FOLDERS}")
