# Which library a source file goes into is decided by its folder, through this one list (the
# layout test reads it too, to keep widgets out of the logic tests). Files in these folders (paths relative to src/; a single name means
# that folder anywhere) draw, and go into libApp.so; every other file goes into the widget-free
# core, libVerdalisCore.so.
set(VERDALIS_WIDGET_FOLDERS app/shell app/desktop presentation)

# A source path relative to src/ that lies in a widget folder.
set(_verdalis_path_patterns "")
foreach(folder IN LISTS VERDALIS_WIDGET_FOLDERS)
  if(folder MATCHES "/")
    list(APPEND _verdalis_path_patterns "^${folder}/")
  else()
    list(APPEND _verdalis_path_patterns "(^|/)${folder}/")
  endif()
endforeach()
list(JOIN _verdalis_path_patterns "|" VERDALIS_WIDGET_PATH_REGEX)
