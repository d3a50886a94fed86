// Every QtWidgets header includes this one first. The core library and the logic tests find
// this copy instead of Qt's, so a widget header there stops the build.
#error "The core library and the logic tests are widget-free: widget code belongs in the widget library (see src/CMakeLists.txt)"
