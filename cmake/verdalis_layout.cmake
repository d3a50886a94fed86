# Which library a source file goes into is decided by its folder, through this one list, for
# src/ and tests/ alike. Files in these folders (paths relative to src/; a single name means
# that folder anywhere) draw, and go into libApp.so; every other file goes into the widget-free
# core, libVerdalisCore.so.
set(VERDALIS_WIDGET_FOLDERS app/shell app/desktop presentation)

# A source path relative to src/ that lies in a widget folder.
set(_verdalis_path_patterns "")
# An include line of ours that names a file in a widget folder.
set(_verdalis_include_patterns "")
foreach(folder IN LISTS VERDALIS_WIDGET_FOLDERS)
  if(folder MATCHES "/")
    list(APPEND _verdalis_path_patterns "^${folder}/")
    list(APPEND _verdalis_include_patterns "${folder}/")
  else()
    list(APPEND _verdalis_path_patterns "(^|/)${folder}/")
    list(APPEND _verdalis_include_patterns "([a-z_/]+/)?${folder}/")
  endif()
endforeach()
list(JOIN _verdalis_path_patterns "|" VERDALIS_WIDGET_PATH_REGEX)
list(JOIN _verdalis_include_patterns "|" _verdalis_include_alternatives)
# A test folder whose sources include widgets, the widget library or the host drives widgets.
set(VERDALIS_WIDGET_INCLUDE_REGEX
    "#include (<(QApplication|QWidget|QtWidgets/)|\"(${_verdalis_include_alternatives}|host/))")
