// The windowed backend of the window kit (Qt 6 Widgets), for programs and for tests that drive
// its widgets under Qt's offscreen platform.
#pragma once

#include <memory>

#include "platform/kit_backend.h"

class QAction;
class QFont;
class QLabel;
class QPainter;
class QSize;
class QString;
class QWidget;

namespace platform {

std::unique_ptr<Backend> make_qt_backend();
// The top-level widget of a window, or nullptr.
QWidget* qt_widget(Window window);
// The widget the window draws its recording on (or its text area), or nullptr.
QWidget* qt_client_widget(Window window);
// The action of toolbar button `button` (1-based, separators count), or nullptr.
QAction* qt_toolbar_action(Window window, int button);
// The label of status-bar item `item` (1-based), or nullptr.
QLabel* qt_status_label(Window window, int item);
// Replays a recording onto a painter whose device has the given size.
void render_display_list(QPainter& painter, const DisplayList& list, const QSize& size);
// The Qt font that draws a kit font (the font file fontconfig finds for it, as the headless
// backend measures it).
QFont qt_font(const Font& font);
// A kit text (UTF-8, or the Windows Western code page when it is not valid UTF-8) for Qt.
QString qt_text(const std::string& text);

}  // namespace platform
