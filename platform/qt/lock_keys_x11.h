// The lock keys of an X server's keyboard (Num Lock, Caps Lock), read from its indicators. Apart
// from the rest of the windowed backend, whose Qt names the X11 headers' macros would clash with.
#pragma once

#include "platform/kit_backend.h"

struct _XDisplay;

namespace platform {

class X11LockKeys {
 public:
  // Finds the indicators "Num Lock" and "Caps Lock" of the display's core keyboard.
  explicit X11LockKeys(_XDisplay* display);
  // The lock keys on now; none when the server does not tell.
  LockKeys now() const;

 private:
  _XDisplay* display_;
  int num_lock_index_ = -1;
  int caps_lock_index_ = -1;
};

}  // namespace platform
