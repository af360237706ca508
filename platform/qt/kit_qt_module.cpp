// The entry point of the windowed backend built as a module that the window kit loads at run
// time (see make_default_backend): a run without windows never loads Qt.
#include "platform/qt/kit_qt.h"

extern "C" __attribute__((visibility("default"))) platform::Backend* suite_kit_qt_make_backend() {
  return platform::make_qt_backend().release();
}
