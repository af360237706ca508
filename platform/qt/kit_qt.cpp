// Windowed backend of the window kit on Qt 6 Widgets. One thread: the program calls the kit,
// and the kit processes pending window events on those calls, so windows repaint while the
// program computes; modal waits run a local event loop.
#include "platform/qt/kit_qt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "platform/system.h"

namespace kit {
namespace {

QColor to_qcolor(double value) {
  const long c = std::lround(value);
  return QColor(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255));
}

QString filter_text(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const FileFilter& f : filters) {
    QString pattern = QString::fromStdString(f.pattern);
    pattern.replace(';', ' ');
    parts << QString::fromStdString(f.description) + " (" + pattern.simplified() + ")";
  }
  return parts.join(";;");
}

QApplication& application() {
  static int argc = 1;
  static char name[] = "suite";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) app = new QApplication(argc, argv);
  return *app;
}

// The drawing surface of a window: replays the recording and reports the mouse.
class Canvas : public QWidget {
 public:
  explicit Canvas(Window window) : window_(window) {
    setMouseTracking(true);
    setAutoFillBackground(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!window_is_open(window_)) return;
    QPainter painter(this);
    painter.fillRect(rect(), to_qcolor(window_options(window_).brush));
    render_display_list(painter, display_list(window_), size());
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      pressed_ = true;
      press_ = fraction(e->position());
    }
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPointF at = fraction(e->position());
    MouseEvent m;
    m.x = at.x();
    m.y = at.y();
    if (e->button() == Qt::RightButton) {
      m.kind = kMouseRightClick;
    } else if (e->button() == Qt::LeftButton && pressed_) {
      pressed_ = false;
      const bool dragged = std::hypot(at.x() - press_.x(), at.y() - press_.y()) > 0.005;
      if (dragged && (mouse_mask(window_) & kMouseLeftBox)) {
        m.kind = kMouseLeftBox;
        m.x = press_.x();
        m.y = press_.y();
        m.x2 = at.x();
        m.y2 = at.y();
      } else {
        m.kind = kMouseLeftClick;
      }
    } else {
      return;
    }
    if (m.kind != kMouseLeftBox) {
      m.x2 = m.x;
      m.y2 = m.y;
    }
    deliver_mouse(window_, m);
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    const QPointF at = fraction(e->position());
    MouseEvent m;
    m.kind = kMouseMove;
    m.x = m.x2 = at.x();
    m.y = m.y2 = at.y();
    deliver_mouse(window_, m);
  }

 private:
  QPointF fraction(const QPointF& p) const {
    return {p.x() / std::max(1, width()), p.y() / std::max(1, height())};
  }
  Window window_;
  bool pressed_ = false;
  QPointF press_;
};

// The scrolling text of a window: read-only output and a line for typed input.
class ScrollText : public QWidget {
 public:
  explicit ScrollText(const Font& font) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    output = new QPlainTextEdit(this);
    output->setReadOnly(true);
    output->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QString::fromStdString(font.face == "courier" ? "Monospace" : font.face));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(font.size > 0 ? font.size + 1 : 9);
    output->setFont(f);
    input = new QLineEdit(this);
    input->setFont(f);
    input->setEnabled(false);
    layout->addWidget(output);
    layout->addWidget(input);
  }
  QPlainTextEdit* output;
  QLineEdit* input;
  QString partial;  // a prompt written without its line end
};

class KitMainWindow : public QMainWindow {
 public:
  explicit KitMainWindow(Window window) : window_(window) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    request_close(window_);  // destroys this widget when the program agrees
  }

 private:
  Window window_;
};

struct QtWindow {
  QPointer<KitMainWindow> top;
  Canvas* canvas = nullptr;
  ScrollText* text = nullptr;
  std::map<int, QAction*> actions;  // menu and toolbar commands by id
  std::vector<QLabel*> status;
  std::map<int, QTimer*> timers;
};

class QtBackend : public Backend {
 public:
  QtBackend() { application(); }
  bool windowed() const override { return true; }
  ~QtBackend() override {
    for (auto& [handle, w] : windows_) delete w.top.data();
  }

  QtWindow* find(Window window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
  }

  void window_created(Window window) override {
    const WindowOptions& o = window_options(window);
    QtWindow& w = windows_[window];
    w.top = new KitMainWindow(window);
    w.top->setWindowTitle(QString::fromStdString(o.title));
    const QRect screen = application().primaryScreen() ? application().primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1280, 1024);
    w.top->setGeometry(int(screen.x() + o.x * screen.width()), int(screen.y() + o.y * screen.height()),
                       std::max(100, int(o.width * screen.width())),
                       std::max(80, int(o.height * screen.height())));
    if (o.scroll_text) {
      w.text = new ScrollText(o.font);
      w.top->setCentralWidget(w.text);
    } else {
      w.canvas = new Canvas(window);
      w.top->setCentralWidget(w.canvas);
    }
    build_menu(window, w, o);
    build_toolbar(window, w, o);
    if (!o.status_bar.empty()) {
      for (const StatusItem& item : o.status_bar) {
        auto* label = new QLabel(QString::fromStdString(status_item_text(item)));
        w.top->statusBar()->addWidget(label, item.width > 0 ? item.width : 1);
        w.status.push_back(label);
      }
    }
    if (o.shown) w.top->show();
    pump(true);
  }

  void window_destroyed(Window window) override {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    screenshot(window);
    for (auto& [id, timer] : it->second.timers) timer->deleteLater();
    if (it->second.top) it->second.top->deleteLater();
    windows_.erase(it);
    if (loop_ && window == loop_window_) loop_->quit();
    if (line_loop_ && window == line_window_) line_loop_->quit();
  }

  void window_changed(Window window) override {
    QtWindow* w = find(window);
    if (!w || !w->top) return;
    const WindowOptions& o = window_options(window);
    w->top->setWindowTitle(QString::fromStdString(o.title));
    for (auto& [id, action] : w->actions) {
      const int s = menu_item_state(window, id);
      action->setEnabled((s & kMenuGreyed) == 0);
      if (s & kMenuChecked) {
        action->setCheckable(true);
        action->setChecked(true);
      } else if (action->isCheckable()) {
        action->setChecked(false);
      }
    }
    for (std::size_t i = 0; i < w->status.size(); ++i) {
      const std::string t = status_text(window, int(i) + 1);
      if (!t.empty()) w->status[i]->setText(QString::fromStdString(t));
    }
    if (w->canvas) {
      w->top->setCursor(o.cursor == kCursorCross ? Qt::CrossCursor : Qt::ArrowCursor);
      w->canvas->update();
    }
    pump(false);
  }

  void flash(Window window) override {
    if (QtWindow* w = find(window); w && w->top) QApplication::alert(w->top);
  }

  void timer_changed(Window window, int id, int ms) override {
    QtWindow* w = find(window);
    if (!w) return;
    auto it = w->timers.find(id);
    if (ms <= 0) {
      if (it != w->timers.end()) {
        it->second->deleteLater();
        w->timers.erase(it);
      }
      return;
    }
    QTimer* timer = it != w->timers.end() ? it->second : new QTimer(w->top);
    w->timers[id] = timer;
    timer->disconnect();
    QObject::connect(timer, &QTimer::timeout, [window, id] { deliver_command(window, id); });
    timer->start(ms);
  }

  void print_page(Window window) override {
    QPrinter printer(QPrinter::HighResolution);
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      const auto name = platform::get_environment("KIT_PRINT_FILE");
      printer.setOutputFileName(QString::fromStdString(name ? *name : window_title(window) + ".pdf"));
    }
    QPainter painter;
    if (!painter.begin(&printer)) return;
    const QRect page = painter.viewport();
    render_display_list(painter, display_list(window), page.size());
    painter.end();
  }

  void scroll_line(Window window, const std::string& text, bool end_line) override {
    QtWindow* w = find(window);
    if (!w || !w->text) return;
    QString line = w->text->partial + QString::fromStdString(text);
    if (end_line) {
      w->text->output->appendPlainText(line);
      w->text->partial.clear();
    } else {
      w->text->partial = line;
    }
    w->text->output->verticalScrollBar()->setValue(w->text->output->verticalScrollBar()->maximum());
    pump(false);
  }

  std::string read_scroll_line(Window window) override {
    QtWindow* w = find(window);
    if (!w || !w->text) return "";
    ScrollText* text = w->text;
    if (!text->partial.isEmpty()) {
      text->output->appendPlainText(text->partial);
      text->partial.clear();
    }
    text->input->setEnabled(true);
    text->input->setFocus();
    screenshot(window);
    QEventLoop loop;
    line_loop_ = &loop;
    line_window_ = window;
    QString typed;
    auto connection = QObject::connect(text->input, &QLineEdit::returnPressed, [&] {
      typed = text->input->text();
      loop.quit();
    });
    loop.exec();
    line_loop_ = nullptr;
    if (find(window)) {
      QObject::disconnect(connection);
      text->input->clear();
      text->input->setEnabled(false);
    }
    return typed.toStdString();
  }

  int message_box(const std::string& text, const std::string& title, int style) override {
    screenshot_all();
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(text));
    const bool yes_no = style == kStyleYesNo || style == 4 || style == 35 || style == 3;
    box.setIcon(style == kStyleExclamation ? QMessageBox::Warning
                : yes_no                   ? QMessageBox::Question
                                           : QMessageBox::Information);
    box.setStandardButtons(yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    const int answer = box.exec();
    if (yes_no) return answer == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
    return kAnswerOk;
  }

  int dialog_box(Dialog& dialog, const std::string& title, Window owner, int width) override {
    QtWindow* w = find(owner);
    QDialog box(w && w->top ? w->top.data() : QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(title));
    if (width > 0) box.setMinimumWidth(width * 2);
    auto* layout = new QVBoxLayout(&box);
    auto* buttons = new QHBoxLayout;
    std::vector<QWidget*> widgets(dialog.size(), nullptr);
    int result = kAnswerCancel;
    for (std::size_t i = 0; i < dialog.size(); ++i) {
      DialogItem& item = dialog[i];
      const QString caption = QString::fromStdString(item.caption);
      switch (item.kind) {
        case kItemLabel: widgets[i] = new QLabel(caption); break;
        case kItemEdit: widgets[i] = new QLineEdit(QString::fromStdString(item.text)); break;
        case kItemCheck: {
          auto* c = new QCheckBox(caption);
          c->setChecked(item.state != 0);
          widgets[i] = c;
          break;
        }
        case kItemRadio: {
          auto* r = new QRadioButton(caption);
          r->setChecked(item.state != 0);
          widgets[i] = r;
          break;
        }
        case kItemList: {
          auto* l = new QListWidget;
          for (const std::string& c : item.choices) l->addItem(QString::fromStdString(c));
          l->setCurrentRow(item.selected - 1);
          widgets[i] = l;
          break;
        }
        case kItemCombo: {
          auto* c = new QComboBox;
          for (const std::string& s : item.choices) c->addItem(QString::fromStdString(s));
          c->setCurrentIndex(item.selected - 1);
          widgets[i] = c;
          break;
        }
        default: {  // a button
          const int value = item.kind == kItemButton ? item.id : item.kind;
          QString text = caption;
          if (text.isEmpty())
            text = item.kind == kItemOk       ? "OK"
                   : item.kind == kItemCancel ? "Cancel"
                   : item.kind == kItemYes    ? "Yes"
                   : item.kind == kItemNo     ? "No"
                                              : "Button";
          auto* b = new QPushButton(text);
          if (item.kind == kItemOk || item.kind == kItemYes) b->setDefault(true);
          QObject::connect(b, &QPushButton::clicked, [&box, &result, value] {
            result = value;
            box.done(QDialog::Accepted);
          });
          buttons->addWidget(b);
          continue;
        }
      }
      widgets[i]->setObjectName(QString("item%1").arg(i + 1));
      layout->addWidget(widgets[i]);
    }
    layout->addLayout(buttons);
    screenshot_all();
    screenshot_dialog(box, title);
    box.exec();
    for (std::size_t i = 0; i < dialog.size(); ++i) {
      if (auto* e = qobject_cast<QLineEdit*>(widgets[i])) dialog[i].text = e->text().toStdString();
      if (auto* c = qobject_cast<QCheckBox*>(widgets[i])) dialog[i].state = c->isChecked() ? 1 : 0;
      if (auto* r = qobject_cast<QRadioButton*>(widgets[i])) dialog[i].state = r->isChecked() ? 1 : 0;
      if (auto* l = qobject_cast<QListWidget*>(widgets[i])) dialog[i].selected = l->currentRow() + 1;
      if (auto* c = qobject_cast<QComboBox*>(widgets[i])) dialog[i].selected = c->currentIndex() + 1;
    }
    return result;
  }

  std::optional<std::string> open_file(const std::string& title, const std::string& folder,
                                       const std::vector<FileFilter>& filters,
                                       const std::string& file_name) override {
    screenshot_all();
    const QString start = QString::fromStdString(platform::normalise_path(folder + file_name));
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                      QString::fromStdString(title), start,
                                                      filter_text(filters));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  }

  std::optional<std::string> save_file(const std::string& title, const std::string& folder,
                                       const std::string& file_name,
                                       const std::vector<FileFilter>& filters,
                                       bool ask_before_overwrite) override {
    screenshot_all();
    const QString start = QString::fromStdString(platform::normalise_path(folder + file_name));
    const QString path = QFileDialog::getSaveFileName(
        QApplication::activeWindow(), QString::fromStdString(title), start, filter_text(filters),
        nullptr, ask_before_overwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  }

  int choose_colour(const std::string& title) override {
    const QColor c = QColorDialog::getColor(Qt::black, QApplication::activeWindow(),
                                            QString::fromStdString(title));
    if (!c.isValid()) return -1;
    return rgb(c.red(), c.green(), c.blue());
  }

  void run_event_loop(Window main_window) override {
    if (!find(main_window)) return;
    screenshot(main_window);
    QEventLoop loop;
    loop_ = &loop;
    loop_window_ = main_window;
    loop.exec();
    loop_ = nullptr;
  }

 private:
  static std::string status_item_text(const StatusItem& item) {
    switch (item.kind) {
      case 1: return "NUM";
      case 2: return "CAPS";
      case 4: return QTime::currentTime().toString("hh:mm").toStdString();
      case 7: return QDate::currentDate().toString("dd/MM/yyyy").toStdString();
      default: return item.text;
    }
  }

  static void build_menu(Window window, QtWindow& w, const WindowOptions& o) {
    if (o.menu.empty()) return;
    std::vector<QMenu*> stack;  // open menus by level
    for (const MenuItem& item : o.menu) {
      const QString caption = QString::fromStdString(item.caption);
      if (item.level == 0) {
        stack.assign(1, w.top->menuBar()->addMenu(caption));
        continue;
      }
      if (stack.empty()) stack.push_back(w.top->menuBar()->addMenu("&Menu"));
      stack.resize(std::min<std::size_t>(stack.size(), std::size_t(item.level)));
      QMenu* parent = stack.back();
      if (item.state & kMenuSeparator) {
        parent->addSeparator();
        continue;
      }
      if (item.id == 0) {  // a submenu
        stack.push_back(parent->addMenu(caption));
        continue;
      }
      QAction* action = parent->addAction(caption);
      action->setStatusTip(QString::fromStdString(item.help));
      if (!item.key.empty()) action->setShortcut(QKeySequence(QString::fromStdString(item.key)));
      action->setEnabled((item.state & kMenuGreyed) == 0);
      const int id = item.id;
      QObject::connect(action, &QAction::triggered, [window, id] { deliver_command(window, id); });
      w.actions[id] = action;
    }
  }

  static void build_toolbar(Window window, QtWindow& w, const WindowOptions& o) {
    if (o.toolbar.empty()) return;
    QToolBar* bar = w.top->addToolBar("Tools");
    for (const ToolbarItem& item : o.toolbar) {
      if (item.id == 0) {
        bar->addSeparator();
        continue;
      }
      static const QStyle::StandardPixmap images[] = {
          QStyle::SP_FileIcon,        QStyle::SP_FileIcon,          QStyle::SP_FileIcon,
          QStyle::SP_FileIcon,        QStyle::SP_FileIcon,          QStyle::SP_FileIcon,
          QStyle::SP_FileIcon,        QStyle::SP_FileIcon,          QStyle::SP_DialogOpenButton,
          QStyle::SP_DialogSaveButton, QStyle::SP_FileDialogDetailedView, QStyle::SP_FileIcon,
          QStyle::SP_FileIcon,        QStyle::SP_FileDialogContentsView, QStyle::SP_FileIcon,
          QStyle::SP_DialogApplyButton};
      const auto image = item.bitmap >= 0 && item.bitmap < 16 ? images[item.bitmap] : QStyle::SP_FileIcon;
      QAction* action = bar->addAction(w.top->style()->standardIcon(image), QString::fromStdString(item.help));
      action->setToolTip(QString::fromStdString(item.help));
      const int id = item.id;
      QObject::connect(action, &QAction::triggered, [window, id] { deliver_command(window, id); });
      if (!w.actions.count(id)) w.actions[id] = action;
    }
  }

  // Lets windows repaint while the program computes; at most every 40 ms unless forced.
  void pump(bool force) {
    if (force || !clock_.isValid() || clock_.elapsed() > 40) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      clock_.start();
    }
  }

  // With KIT_SCREENSHOT_DIR set, the window is saved as "<title>.png" there when it waits or closes.
  void screenshot(Window window) {
    const auto dir = platform::get_environment("KIT_SCREENSHOT_DIR");
    QtWindow* w = find(window);
    if (!dir || !w || !w->top) return;
    QCoreApplication::processEvents();
    save_grab(w->top->grab(), *dir, window_title(window));
  }

  void screenshot_all() {
    if (!platform::get_environment("KIT_SCREENSHOT_DIR")) return;
    std::vector<Window> handles;
    for (auto& [handle, w] : windows_)
      if (w.top && w.top->isVisible()) handles.push_back(handle);
    for (Window handle : handles) screenshot(handle);
  }

  void screenshot_dialog(QDialog& box, const std::string& title) {
    const auto dir = platform::get_environment("KIT_SCREENSHOT_DIR");
    if (!dir) return;
    QTimer::singleShot(50, &box, [&box, d = *dir, title] { save_grab(box.grab(), d, "dialog " + title); });
  }

  static void save_grab(const QPixmap& picture, const std::string& dir, std::string title) {
    for (char& c : title)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    if (title.empty()) title = "window";
    platform::make_folder(dir);
    picture.save(QString::fromStdString(platform::normalise_path(dir) + "/" + title + ".png"));
  }

  std::map<Window, QtWindow> windows_;
  QEventLoop* loop_ = nullptr;
  Window loop_window_ = 0;
  QEventLoop* line_loop_ = nullptr;
  Window line_window_ = 0;
  QElapsedTimer clock_;
};

}  // namespace

std::unique_ptr<Backend> make_qt_backend() { return std::make_unique<QtBackend>(); }

QWidget* qt_widget(Window window) {
  auto* b = dynamic_cast<QtBackend*>(&backend());
  QtWindow* w = b ? b->find(window) : nullptr;
  return w ? w->top.data() : nullptr;
}

QWidget* qt_client_widget(Window window) {
  auto* b = dynamic_cast<QtBackend*>(&backend());
  QtWindow* w = b ? b->find(window) : nullptr;
  if (!w) return nullptr;
  if (w->canvas) return w->canvas;
  return w->text;
}

void render_display_list(QPainter& painter, const DisplayList& list, const QSize& size) {
  const double W = size.width(), H = size.height();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(Qt::black);
  pen.setWidthF(1);
  QBrush brush(Qt::NoBrush);
  QFont font("Monospace");
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSizeF(10);
  double font_rotation = 0;
  painter.setPen(pen);
  painter.setBrush(brush);
  for (const DrawCommand& c : list) {
    const auto& v = c.values;
    switch (c.op) {
      case DrawCommand::kPen: {
        pen = QPen(to_qcolor(v[0]));
        const int style = int(v[1]);
        pen.setStyle(style == kPenDashed ? Qt::DashLine : style == kPenDotted ? Qt::DotLine : Qt::SolidLine);
        pen.setWidthF(v[2] > 0 && v[2] < 1 ? v[2] * W : std::max(1.0, v[2]));
        painter.setPen(pen);
        break;
      }
      case DrawCommand::kBrush:
        brush = QBrush(to_qcolor(v[0]));
        painter.setBrush(brush);
        break;
      case DrawCommand::kFont:
        font = QFont(QString::fromStdString(c.text == "courier" ? "Monospace" : c.text));
        font.setStyleHint(c.text == "courier" ? QFont::TypeWriter : QFont::AnyStyle);
        font.setPointSizeF(v[0] > 0 ? v[0] : 10);
        font.setItalic(v[1] != 0);
        font.setBold(v[2] != 0);
        font_rotation = v[3];
        break;
      case DrawCommand::kText: {
        painter.save();
        painter.setFont(font);
        const QString text = QString::fromStdString(c.text);
        const QFontMetricsF metrics(font, painter.device());
        const double rotation = v[4] != 0 ? v[4] : font_rotation;
        painter.translate(v[0] * W, v[1] * H);
        painter.rotate(-rotation);
        if (v[3] >= 0) painter.fillRect(QRectF(0, 0, metrics.horizontalAdvance(text), metrics.height()), to_qcolor(v[3]));
        painter.setPen(to_qcolor(v[2]));
        painter.drawText(QPointF(0, metrics.ascent()), text);
        painter.restore();
        break;
      }
      case DrawCommand::kLine: painter.drawLine(QPointF(v[0] * W, v[1] * H), QPointF(v[2] * W, v[3] * H)); break;
      case DrawCommand::kCircle: painter.drawEllipse(QPointF(v[0] * W, v[1] * H), v[2] * W, v[2] * W); break;
      case DrawCommand::kRectangle:
        painter.drawRect(QRectF(QPointF(v[0] * W, v[1] * H), QPointF(v[2] * W, v[3] * H)));
        break;
      case DrawCommand::kPolygon: {
        QPolygonF polygon;
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) polygon << QPointF(v[i] * W, v[i + 1] * H);
        painter.drawPolygon(polygon);
        break;
      }
    }
  }
}

}  // namespace kit
