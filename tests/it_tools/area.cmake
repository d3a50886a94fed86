# The PDF tools' tests read PDFs themselves; the headless build has no widget library to bring
# Qt PDF along.
target_link_libraries(${TARGET} PRIVATE Qt6::Pdf)
