// The windowed backend of the window kit (Qt 6 Widgets), for programs and for tests that drive
// its widgets under Qt's offscreen platform.
#pragma once

#include <memory>

#include "platform/kit_backend.h"

class QWidget;
class QPainter;
class QSize;

namespace kit {

std::unique_ptr<Backend> make_qt_backend();
// The top-level widget of a window, or nullptr.
QWidget* qt_widget(Window window);
// The widget the window draws its recording on (or its text area), or nullptr.
QWidget* qt_client_widget(Window window);
// Replays a recording onto a painter whose device has the given size.
void render_display_list(QPainter& painter, const DisplayList& list, const QSize& size);

}  // namespace kit
