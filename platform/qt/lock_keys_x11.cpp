#include "platform/qt/lock_keys_x11.h"

#include <X11/XKBlib.h>

namespace platform {
namespace {

// The index of the keyboard's indicator of that name, or -1 when it has none.
int indicator_index(Display* display, const char* name) {
  const Atom atom = XInternAtom(display, name, True);
  int index = -1;
  Bool on = False, real = False;
  if (atom == None || !XkbGetNamedIndicator(display, atom, &index, &on, nullptr, &real)) return -1;
  return index;
}

}  // namespace

X11LockKeys::X11LockKeys(_XDisplay* display)
    : display_(display),
      num_lock_index_(indicator_index(display, "Num Lock")),
      caps_lock_index_(indicator_index(display, "Caps Lock")) {}

LockKeys X11LockKeys::now() const {
  unsigned state = 0;
  if (XkbGetIndicatorState(display_, XkbUseCoreKbd, &state) != Success) return {};
  return lock_keys_from_indicators(state, num_lock_index_, caps_lock_index_);
}

}  // namespace platform
