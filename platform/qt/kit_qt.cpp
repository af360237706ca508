// Windowed backend of the window kit on Qt 6 Widgets. One thread: the program calls the kit, and
// the kit processes pending window events on those calls, so windows repaint while the program
// computes; while a command runs that processing delivers no user input. Modal waits run a local
// event loop.
#include "platform/qt/kit_qt.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStatusBar>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "platform/kit_script.h"
#include "platform/system.h"
#include "platform/tool_images.h"
#ifdef SUITE_HAVE_X11
#include "platform/qt/lock_keys_x11.h"
#endif

namespace platform {
namespace {

QColor to_qcolor(double value) {
  const long c = std::lround(value);
  return QColor(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255));
}

QString filter_text(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const FileFilter& f : filters) {
    QString pattern = qt_text(f.pattern);
    pattern.replace(';', ' ');
    parts << qt_text(f.description) + " (" + pattern.simplified() + ")";
  }
  return parts.join(";;");
}

// Where a file dialog opens: the file name in the folder, or the name alone when it is a full
// path already.
std::string start_path(const std::string& folder, const std::string& file_name) {
  const std::string name = platform::normalise_path(file_name);
  if (!name.empty() && name[0] == '/') return name;
  std::string start = platform::normalise_path(folder);
  if (!start.empty() && !name.empty() && start.back() != '/') start += '/';
  return start + name;
}

QApplication& application() {
  static int argc = 1;
  // The program's own name: what the window system shows for a window without a title.
  static std::string program = shown_title("");
  static char* argv[] = {program.data(), nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) app = new QApplication(argc, argv);
  return *app;
}

QPixmap image_pixmap(const ToolImage* image) { return image ? QPixmap(image->xpm) : QPixmap(); }

// A window frame's title: the font it is written in, and the room its buttons (close, maximise,
// minimise) take beside it.
QFont title_font() {
  QFont font = QApplication::font();
  font.setBold(true);
  return font;
}
constexpr int kFrameButtonsWidth = 100;
constexpr int kTitleMargin = 8;

// The least width of a dialog or message box whose frame shows the whole title.
int title_width(const std::string& title) {
  return int(std::ceil(QFontMetricsF(title_font()).horizontalAdvance(qt_text(title)))) +
         kFrameButtonsWidth + 2 * kTitleMargin;
}

// A message box's text, given a place to break its lines every 40 characters of a run without a
// blank (a long file name): the box wraps its lines at blanks alone, and grew as wide as the run,
// past the screen's edge. The place is a zero-width space, which shows nothing.
QString breakable_text(const std::string& text) {
  constexpr int kLongestRun = 40;
  const QString given = qt_text(message_box_text(text));
  QString shown;
  int run = 0;
  for (const QChar ch : given) {
    run = ch.isSpace() ? 0 : run + 1;
    if (run > kLongestRun) {
      shown += QChar(0x200B);
      run = 1;
    }
    shown += ch;
  }
  return shown;
}

// The window being closed, whose last picture is saved as it goes (the kit holds it closed by then).
Window closing_window = 0;

// The drawing surface of a window: replays the recording and reports the mouse.
class Canvas : public QWidget {
 public:
  explicit Canvas(Window window) : window_(window) {
    setMouseTracking(true);
    setAutoFillBackground(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!window_is_open(window_) && window_ != closing_window) return;
    QPainter painter(this);
    painter.fillRect(rect(), to_qcolor(window_options(window_).brush));
    render_display_list(painter, display_list(window_), size());
  }

  void mousePressEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
      left_down_ = true;
      left_press_ = at;
    } else if (e->button() == Qt::RightButton) {
      right_down_ = true;
      right_press_ = at;
    }
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    MouseEvent m;
    if (e->button() == Qt::RightButton && right_down_) {
      right_down_ = false;
      m.kind = kMouseRightClick;
      set_point(m, right_press_);
    } else if (e->button() == Qt::LeftButton && left_down_) {
      left_down_ = false;
      if (band_) band_->hide();
      if (dragged(at) && (mouse_mask(window_) & kMouseLeftBox)) {
        m.kind = kMouseLeftBox;
        set_point(m, left_press_);
        m.x2 = fraction_x(at.x());
        m.y2 = fraction_y(at.y());
      } else {
        m.kind = kMouseLeftClick;
        set_point(m, left_press_);
      }
    } else {
      return;
    }
    deliver_mouse(window_, complete_mouse_event(window_, m));
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    if (left_down_ && dragged(at) && (mouse_mask(window_) & kMouseLeftBox)) {
      if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
      band_->setGeometry(QRect(left_press_, at).normalized());
      band_->show();
    }
    MouseEvent m;
    m.kind = kMouseMove;
    set_point(m, at);
    deliver_mouse(window_, complete_mouse_event(window_, m));
  }

 private:
  bool dragged(const QPoint& at) const { return (at - left_press_).manhattanLength() >= 4; }
  double fraction_x(int x) const { return double(x) / std::max(1, width()); }
  double fraction_y(int y) const { return double(y) / std::max(1, height()); }
  void set_point(MouseEvent& m, const QPoint& p) const {
    m.x = m.x2 = fraction_x(p.x());
    m.y = m.y2 = fraction_y(p.y());
  }

  Window window_;
  bool left_down_ = false, right_down_ = false;
  QPoint left_press_, right_press_;
  QRubberBand* band_ = nullptr;
};

// The scrolling text of a window: read-only output and a line for typed input.
class ScrollText : public QWidget {
 public:
  ScrollText(const Font& font, bool shows_file) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    output = new QPlainTextEdit(this);
    output->setReadOnly(true);
    if (!shows_file) output->setMaximumBlockCount(static_cast<int>(kScrollHistoryLines));
    output->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(qt_text(font.face == "courier" ? "Monospace" : font.face));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(font.size > 0 ? font.size + 1 : 9);
    output->setFont(f);
    input = new QLineEdit(this);
    input->setMaxLength(std::numeric_limits<int>::max());  // a typed line is never cut
    input->setFont(f);
    input->setEnabled(false);
    input->setVisible(!shows_file);
    layout->addWidget(output);
    layout->addWidget(input);
  }

  void show_lines(const std::vector<std::string>& lines) {
    QStringList all;
    for (const std::string& line : lines) all << qt_text(line);
    output->setPlainText(all.join('\n'));
  }

  // Makes `line` the first line shown and `column` the first column.
  void scroll_to(int line, int column) {
    output->verticalScrollBar()->setValue(line - 1);
    const double advance = QFontMetricsF(output->font()).horizontalAdvance(' ');
    output->horizontalScrollBar()->setValue(int(std::lround((column - 1) * advance)));
  }

  QPlainTextEdit* output;
  QLineEdit* input;
  QString partial;  // a prompt written without its line end
};

// The status bar's items, each as wide as its fraction of the bar.
class StatusStrip : public QWidget {
 public:
  void set_items(const std::vector<StatusItem>& items) {
    if (items.size() != labels_.size()) {
      for (QLabel* label : labels_) delete label;
      labels_.clear();
      for (std::size_t i = 0; i < items.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString("status%1").arg(i + 1));
        label->show();
        labels_.push_back(label);
      }
    }
    widths_.clear();
    whole_.clear();
    for (const StatusItem& item : items) {
      widths_.push_back(item.width);
      whole_.push_back(item.kind != kStatusText);
    }
    place();
  }
  void set_text(std::size_t i, const QString& text) {
    if (i >= labels_.size() || labels_[i]->text() == text) return;
    labels_[i]->setText(text);
    if (whole_[i]) place();
  }
  QLabel* label(std::size_t i) const { return i < labels_.size() ? labels_[i] : nullptr; }
  QSize sizeHint() const override { return QSize(100, fontMetrics().height() + 6); }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  // Each item takes its fraction of the bar, items of width 0 share what the others leave, and a
  // time, date or lock item is never narrower than its text.
  void place() {
    double given = 0;
    int shared = 0;
    for (double w : widths_) {
      given += std::max(0.0, w);
      shared += w <= 0;
    }
    const double rest = shared > 0 ? std::max(0.0, 1.0 - given) / shared : 0;
    double x = 0;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      double w = widths_[i] > 0 ? widths_[i] : rest;
      if (whole_[i] && width() > 0)
        w = std::max(w, double(labels_[i]->sizeHint().width() + 4) / width());
      const int left = std::min(width(), int(std::lround(x * width())));
      x += w;
      const int right = std::min(width(), int(std::lround(x * width())));
      labels_[i]->setGeometry(left, 0, std::max(0, right - left), height());
    }
  }

  std::vector<QLabel*> labels_;
  std::vector<double> widths_;
  std::vector<bool> whole_;  // shows its whole text (time, date, lock items)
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
  StatusStrip* status = nullptr;
  std::map<int, QAction*> menu_actions;   // menu entries by command id
  std::vector<QAction*> tool_actions;     // toolbar buttons in order, separators included
  std::map<int, QTimer*> timers;
};

class QtBackend : public Backend {
 public:
  QtBackend() {
    application();
#ifdef SUITE_HAVE_X11
    // The X server tells the keyboard's lock keys; other platforms (offscreen, Wayland) do not,
    // even where they hold an X connection of their own.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() == "xcb" && x11 && x11->display())
      x11_lock_keys_ = std::make_unique<X11LockKeys>(x11->display());
#endif
    read_lock_keys();
    clock_timer_ = new QTimer;
    clock_timer_->setObjectName("status clock");
    QObject::connect(clock_timer_, &QTimer::timeout, [this] { refresh_status_items(); });
    clock_timer_->start(1000);
  }
  bool windowed() const override { return true; }
  LockKeys lock_keys() override { return lock_keys_; }
  ~QtBackend() override {
    if (wait_cursor_) QApplication::restoreOverrideCursor();
    delete clock_timer_;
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
    w.top->setWindowTitle(qt_text(o.title));
    if (const ToolImage* icon = find_program_image(o.icon)) w.top->setWindowIcon(QIcon(image_pixmap(icon)));
    const QRect screen = application().primaryScreen() ? application().primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1280, 1024);
    // A shown window is at least wide enough for its frame to show the whole title.
    const int least_width = o.shown ? std::max(100, title_width(o.title)) : 100;
    w.top->setGeometry(int(screen.x() + o.x * screen.width()), int(screen.y() + o.y * screen.height()),
                       std::max(least_width, int(o.width * screen.width())),
                       std::max(80, int(o.height * screen.height())));
    if (o.scroll_text) {
      w.text = new ScrollText(o.font, !o.file.empty());
      if (!o.file.empty()) w.text->show_lines(scroll_lines(window));
      w.top->setCentralWidget(w.text);
    } else {
      w.canvas = new Canvas(window);
      w.top->setCentralWidget(w.canvas);
    }
    build_menu(window, w, o);
    build_toolbar(window, w, o);
    apply_state(window, w);
    if (o.shown)
      w.top->show();
    else
      w.top->layout()->activate();  // a hidden window's client area has its size all the same
    pump(true);
  }

  void window_destroyed(Window window) override {
    printers_.erase(window);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    closing_window = window;
    screenshot(window);
    closing_window = 0;
    it = windows_.find(window);  // events let through may have changed the windows
    if (it != windows_.end()) {
      for (auto& [id, timer] : it->second.timers) timer->deleteLater();
      if (it->second.top) it->second.top->deleteLater();
      windows_.erase(it);
    }
    if (loop_ && window == loop_window_) loop_->quit();
    if (line_loop_ && window == line_window_) line_loop_->quit();
  }

  void window_changed(Window window) override {
    QtWindow* w = find(window);
    if (!w || !w->top) return;
    apply_state(window, *w);
    if (w->canvas) w->canvas->update();
    pump(false);
  }

  void activate(Window window) override {
    if (QtWindow* w = find(window); w && w->top) {
      w->top->raise();
      w->top->activateWindow();
    }
  }

  void flash(Window window) override {
    if (QtWindow* w = find(window); w && w->top) QApplication::alert(w->top);
  }

  void scroll_position_changed(Window window) override {
    QtWindow* w = find(window);
    if (!w || !w->text) return;
    pump(true);  // lets the text lay out, so that its scroll bars know their range
    const auto [line, column] = scroll_position(window);
    w->text->scroll_to(line, column);
  }

  void timer_changed(Window window, int id, int ms, bool repeat) override {
    QtWindow* w = find(window);
    if (!w) return;
    auto it = w->timers.find(id);
    if (ms <= 0) {
      if (it != w->timers.end()) {
        it->second->stop();
        it->second->deleteLater();
        w->timers.erase(it);
      }
      return;
    }
    QTimer* timer = it != w->timers.end() ? it->second : new QTimer(w->top);
    w->timers[id] = timer;
    timer->disconnect();
    timer->setSingleShot(!repeat);
    QObject::connect(timer, &QTimer::timeout, [window, id] { timer_expired(window, id); });
    timer->start(ms);
  }

  void wait_cursor_changed(bool shown) override {
    if (shown == wait_cursor_) return;
    wait_cursor_ = shown;
    if (shown)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  }

  std::pair<int, int> client_size(Window window) override {
    if (auto it = printers_.find(window); it != printers_.end()) {
      const QRect page = it->second->pageLayout().paintRectPixels(it->second->resolution());
      return {page.width(), page.height()};
    }
    if (QtWindow* w = find(window)) {
      QWidget* client = w->canvas ? static_cast<QWidget*>(w->canvas) : w->text;
      if (client && client->width() > 0 && client->height() > 0) return {client->width(), client->height()};
    }
    return Backend::client_size(window);
  }

  TextSize text_extent(Window window, const Font& font, const std::string& text) override {
    const QFont f = qt_font(font);
    std::optional<QFontMetricsF> metrics;
    if (auto it = printers_.find(window); it != printers_.end())
      metrics.emplace(f, it->second.get());
    else if (QtWindow* w = find(window); w && w->canvas)
      metrics.emplace(f, w->canvas);
    else
      metrics.emplace(f);
    const std::u32string chars = decode_text(text, font.face);
    return {metrics->horizontalAdvance(QString::fromUcs4(chars.data(), qsizetype(chars.size()))),
            metrics->height()};
  }

  bool start_print(Window page, const std::string& title) override {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(qt_text(title));
    const bool have_printer = !QPrinterInfo::availablePrinterNames().isEmpty();
    if (!have_printer) {
      printer->setOutputFormat(QPrinter::PdfFormat);
      const auto name = platform::get_environment("KIT_PRINT_FILE");
      printer->setOutputFileName(qt_text(name && !name->empty() ? *name : title + ".pdf"));
    }
    if (const auto e = kit_script().take("print", title, "")) {
      if (e->words.empty() || script_button(*e) != kAnswerOk) return false;
    } else if (have_printer || platform::get_environment("KIT_PRINT_DIALOG")) {
      QPrintDialog dialog(printer.get(), QApplication::activeWindow());
      dialog.setObjectName("print dialog");
      if (dialog.exec() != QDialog::Accepted) return false;
    }
    printers_[page] = std::move(printer);
    return true;
  }

  std::string print_page(Window page) override {
    auto it = printers_.find(page);
    if (it == printers_.end()) return "Nothing was printed: the print job was not started";
    QPrinter& printer = *it->second;
    // Where the page goes: a file (no printer set up, or chosen in the print dialog), or a printer.
    const QString file = printer.outputFileName();
    const std::string where =
        file.isEmpty() ? "the printer " + printer.printerName().toStdString()
                       : (printer.outputFormat() == QPrinter::PdfFormat ? "the PDF file " : "the file ") +
                             QFileInfo(file).absoluteFilePath().toStdString();
    const auto [width, height] = client_size(page);
    const QSize size(width, height);
    // The page drawn on a device; false when the drawing could not begin.
    const auto paint_on = [&](QPaintDevice& device) {
      QPainter painter;
      if (!painter.begin(&device)) return false;
      render_display_list(painter, display_list(page), size);
      painter.end();
      return true;
    };
    if (!file.isEmpty() && printer.outputFormat() == QPrinter::PdfFormat) {
      // The PDF is made in memory, on the printer's page and resolution, and written as every
      // file of the suite is, so that a write that fails (a full disk, a FIFO whose reader has
      // gone) says so instead of the page being reported as written.
      QBuffer pdf_bytes;
      pdf_bytes.open(QIODevice::WriteOnly);
      QPdfWriter pdf(&pdf_bytes);
      pdf.setPageLayout(printer.pageLayout());
      pdf.setResolution(printer.resolution());
      pdf.setTitle(printer.docName());
      pdf.setCreator(printer.creator());
      const bool painted = paint_on(pdf);
      printers_.erase(it);
      if (!painted) return "Nothing was printed: " + where + " could not be made";
      const QByteArray& bytes = pdf_bytes.data();
      const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
      if (!platform::write_file_atomically(QFileInfo(file).absoluteFilePath().toStdString(), text))
        return "Nothing was printed: " + where + " could not be written";
      return "The page was written to " + where;
    }
    const bool painted = paint_on(printer);
    printers_.erase(it);
    if (!painted) return "Nothing was printed: " + where + " could not be opened";
    return file.isEmpty() ? "The page was sent to " + where : "The page was written to " + where;
  }

  void scroll_line(Window window, const std::string& text, bool end_line) override {
    QtWindow* w = find(window);
    if (!w || !w->text) return;
    QString line = w->text->partial + qt_text(text);
    if (end_line) {
      w->text->output->appendPlainText(line);
      w->text->partial.clear();
    } else {
      w->text->partial = line;
    }
    w->text->output->verticalScrollBar()->setValue(w->text->output->verticalScrollBar()->maximum());
    pump(false);
  }

  TypedLine read_scroll_line(Window window) override {
    QtWindow* w = find(window);
    if (!w || !w->text) return {};
    ScrollText* text = w->text;
    const bool prompt = !text->partial.isEmpty();
    if (prompt) {
      text->output->appendPlainText(text->partial);
      text->partial.clear();
    }
    if (const auto e = kit_script().take("line", window_title(window), "a typed line")) {
      text->input->setText(qt_text(e->rest));
      screenshot(window);
      text->input->clear();
      show_typed_line(*text, qt_text(e->rest), prompt);
      return {e->rest, e->rest.size()};
    }
    text->input->setEnabled(true);
    text->input->setFocus();
    QEventLoop loop;
    line_loop_ = &loop;
    line_window_ = window;
    QString typed;
    bool entered = false;
    auto connection = QObject::connect(text->input, &QLineEdit::returnPressed, [&] {
      typed = text->input->text();
      entered = true;
      loop.quit();
    });
    // Connected first: a line entered while the screenshot lets events through is not lost.
    screenshot(window);
    if (!entered && find(window)) loop.exec();
    line_loop_ = nullptr;
    std::string line = typed.toStdString();
    // A line longer than the kit takes is not shown: the kit refuses it in a line of its own.
    const std::size_t length = line.size();
    if (length > kMaxLineLength) line.clear();
    if (find(window)) {
      QObject::disconnect(connection);
      text->input->clear();
      text->input->setEnabled(false);
      if (length <= kMaxLineLength) show_typed_line(*text, typed, prompt);
    }
    return {line, length};
  }

  int message_box(const std::string& text, const std::string& given_title, int style) override {
    const std::string title = shown_title(given_title);
    screenshot_all();
    const auto scripted = kit_script().take("message", title, text);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(qt_text(title));
    box.setText(breakable_text(text));
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
      // Letters joined into one glyph (ff) would hide the breaks between them.
      QFont font = label->font();
      font.setStyleStrategy(QFont::PreferNoShaping);
      label->setFont(font);
    }
    const bool yes_no = is_yes_no(style);
    box.setIcon(style == kStyleExclamation ? QMessageBox::Warning
                : yes_no                   ? QMessageBox::Question
                                           : QMessageBox::Information);
    box.setStandardButtons(yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    if (defaults_to_no(style)) box.setDefaultButton(QMessageBox::No);
    // The box lays itself out; a spacer across its grid keeps it as wide as its title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
      grid->addItem(new QSpacerItem(title_width(title), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                    grid->rowCount(), 0, 1, grid->columnCount());
    const int answer = run_modal(box, "message " + title, title, scripted.has_value());
    if (scripted) return script_button(*scripted, script_default_answer(style));
    if (yes_no) return answer == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
    return kAnswerOk;
  }

  int dialog_box(Dialog& dialog, const std::string& title, Window owner, int width, int height) override {
    // A scripted answer fills the items before they are shown, and closes the dialog once shown.
    const auto scripted = kit_script().take("dialog", title, dialog_text(dialog));
    const int scripted_button = scripted ? answer_dialog(dialog, title, *scripted) : 0;
    QtWindow* w = find(owner);
    QDialog box(w && w->top ? w->top.data() : QApplication::activeWindow());
    box.setWindowTitle(qt_text(title));
    // Dialog units: a quarter of the mean character width across, an eighth of the line height down.
    const QFontMetricsF metrics(box.font());
    const double ux = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52 / 4;
    const double uy = metrics.height() / 8;
    const DialogLayout layout = layout_dialog(
        dialog, width, height, [&](const std::string& t) { return metrics.horizontalAdvance(qt_text(t)) / ux; });
    // A dialog larger than the screen (a hundred peaks to set up) shows its items on a page that
    // scrolls inside a box that fits the screen.
    const QSize full(std::max(int(std::lround(layout.width * ux)), title_width(title)),
                     int(std::lround(layout.height * uy)));
    QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, full.width(), full.height());
    const QSize fits(room.width() - 40, room.height() - 60);  // room for the frame and title
    QWidget* page = &box;
    QScrollArea* scroller = nullptr;
    if (full.width() > fits.width() || full.height() > fits.height()) {
      scroller = new QScrollArea(&box);
      scroller->setObjectName("scroller");
      page = new QWidget;
      page->setFixedSize(full);
    }
    std::vector<QWidget*> widgets(dialog.size(), nullptr);
    std::map<int, QButtonGroup*> groups;
    int result = kAnswerCancel;
    for (std::size_t i = 0; i < dialog.size(); ++i) {
      DialogItem& item = dialog[i];
      const QString caption = qt_text(item.caption);
      switch (item.kind) {
        case kItemLabel: widgets[i] = new QLabel(caption, page); break;
        case kItemEdit: {
          auto* e = new QLineEdit(qt_text(item.text), page);
          e->setMaxLength(std::numeric_limits<int>::max());  // the text typed is never cut
          widgets[i] = e;
          break;
        }
        case kItemCheck: {
          auto* c = new QCheckBox(caption, page);
          c->setChecked(item.state != 0);
          widgets[i] = c;
          break;
        }
        case kItemRadio: {
          auto* r = new QRadioButton(caption, page);
          QButtonGroup*& group = groups[item.group];
          if (!group) group = new QButtonGroup(&box);
          group->addButton(r);
          r->setChecked(item.state != 0);
          widgets[i] = r;
          break;
        }
        case kItemList: {
          auto* l = new QListWidget(page);
          for (const std::string& c : item.choices) l->addItem(qt_text(c));
          l->setCurrentRow(item.selected - 1);
          widgets[i] = l;
          break;
        }
        case kItemCombo: {
          auto* c = new QComboBox(page);
          for (const std::string& s : item.choices) c->addItem(qt_text(s));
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
          auto* b = new QPushButton(text, page);
          b->setAutoDefault(false);
          if (item.kind == kItemOk || item.kind == kItemYes) b->setDefault(true);
          QObject::connect(b, &QPushButton::clicked, [&box, &result, value] {
            result = value;
            box.done(QDialog::Accepted);
          });
          widgets[i] = b;
          break;
        }
      }
      const ItemBox& place = layout.items[i];
      widgets[i]->setObjectName(QString("item%1").arg(i + 1));
      widgets[i]->setGeometry(int(std::lround(place.x * ux)), int(std::lround(place.y * uy)),
                              int(std::lround(place.width * ux)), int(std::lround(place.height * uy)));
    }
    if (scroller) {
      scroller->setWidget(page);
      const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
      const QSize shown(std::min(full.width() + bar, fits.width()),
                        std::min(full.height() + bar, fits.height()));
      scroller->setGeometry(0, 0, shown.width(), shown.height());
      box.setFixedSize(shown);
    } else {
      box.setFixedSize(full);
    }
    // A hidden owner still says where the dialog stands: centred on it, on the screen.
    if (w && w->top && !w->top->isVisible()) {
      QRect place(QPoint(0, 0), box.size());
      place.moveCenter(w->top->geometry().center());
      if (place.right() > room.right()) place.moveRight(room.right());
      if (place.bottom() > room.bottom()) place.moveBottom(room.bottom());
      box.move(std::max(room.left(), place.left()), std::max(room.top(), place.top()));
    }
    screenshot_all();
    run_modal(box, "dialog " + title, title, scripted.has_value());
    if (scripted) return scripted_button;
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
    if (const auto e = kit_script().take("open", title, "")) return script_path(*e, title, true);
    const QString start = qt_text(start_path(folder, file_name));
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), qt_text(title),
                                                      start, filter_text(filters));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  }

  std::optional<std::string> save_file(const std::string& title, const std::string& folder,
                                       const std::string& file_name,
                                       const std::vector<FileFilter>& filters,
                                       bool ask_before_overwrite) override {
    screenshot_all();
    if (const auto e = kit_script().take("save", title, "")) return script_path(*e, title, false);
    const QString start = qt_text(start_path(folder, file_name));
    const QString path = QFileDialog::getSaveFileName(
        QApplication::activeWindow(), qt_text(title), start, filter_text(filters), nullptr,
        ask_before_overwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  }

  // The chooser opens at the caller's colour, so that OK without a pick keeps it; with
  // KIT_SCREENSHOT_DIR it is saved as "colour_<title>.png" while it waits for the user.
  int choose_colour(const std::string& title, int initial) override {
    if (const auto e = kit_script().take("colour", title, "")) return script_colour(*e, initial);
    QColorDialog box(to_qcolor(initial), QApplication::activeWindow());
    box.setWindowTitle(qt_text(title));
    if (run_modal(box, "colour " + title, title, false) != QDialog::Accepted) return -1;
    const QColor c = box.selectedColor();
    if (!c.isValid()) return -1;
    return rgb(c.red(), c.green(), c.blue());
  }

  void run_event_loop(Window main_window) override {
    if (!find(main_window)) return;
    if (kit_script().given()) {
      // A scripted run: the script's events, each once the windows have caught up with the one
      // before, and then the end, as if the user closed the main window.
      screenshot(main_window);
      while (window_is_open(main_window)) {
        QCoreApplication::processEvents();
        if (kit_script().deliver_next_event(main_window)) continue;
        screenshot_all();
        destroy_window(main_window);
      }
      return;
    }
    QEventLoop loop;
    loop_ = &loop;
    loop_window_ = main_window;
    // After the loop is known: a window closed while the screenshot lets events through ends it.
    screenshot(main_window);
    if (find(main_window)) loop.exec();
    loop_ = nullptr;
  }

  bool paints_while_waiting() const override { return true; }
  void paint_while_waiting() override {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  }

 private:
  // Title, cursor, menu and toolbar states and the status bar as the kit holds them.
  void apply_state(Window window, QtWindow& w) {
    const WindowOptions& o = window_options(window);
    w.top->setWindowTitle(qt_text(o.title));
    for (auto& [id, action] : w.menu_actions) {
      const int s = menu_item_state(window, id);
      action->setEnabled((s & kMenuGreyed) == 0);
      if (s & kMenuChecked) {
        action->setCheckable(true);
        action->setChecked(true);
      } else if (action->isCheckable()) {
        action->setChecked(false);
      }
    }
    for (std::size_t i = 0; i < w.tool_actions.size(); ++i) {
      const ToolbarButtonView view = toolbar_button(window, int(i) + 1);
      w.tool_actions[i]->setVisible(view.shown);
      if (!view.separator) w.tool_actions[i]->setEnabled(view.enabled);
    }
    if (!w.status && !o.status_bar.empty()) {  // a status bar given now or at creation
      w.status = new StatusStrip;
      w.top->statusBar()->addWidget(w.status, 1);
    }
    if (w.status) {
      w.status->set_items(o.status_bar);
      for (std::size_t i = 0; i < o.status_bar.size(); ++i)
        w.status->set_text(i, qt_text(status_text(window, int(i) + 1)));
    }
    if (w.canvas) w.canvas->setCursor(o.cursor == kCursorCross ? Qt::CrossCursor : Qt::ArrowCursor);
  }

  void read_lock_keys() {
#ifdef SUITE_HAVE_X11
    if (x11_lock_keys_) lock_keys_ = x11_lock_keys_->now();
#endif
  }

  // The time and date items, and the lock items when a lock key has changed.
  void refresh_status_items() {
    const LockKeys before = lock_keys_;
    read_lock_keys();
    const bool locks_changed = lock_keys_ != before;
    for (auto& [window, w] : windows_) {
      if (!w.status || !window_is_open(window)) continue;
      const std::vector<StatusItem>& items = status_items(window);
      for (std::size_t i = 0; i < items.size(); ++i) {
        const int kind = items[i].kind;
        if (kind == kStatusTime || kind == kStatusDate ||
            (locks_changed && (kind == kStatusNumLock || kind == kStatusCapsLock)))
          w.status->set_text(i, qt_text(status_text(window, int(i) + 1)));
      }
    }
  }

  static void build_menu(Window window, QtWindow& w, const WindowOptions& o) {
    if (o.menu.empty()) return;
    std::vector<QMenu*> stack;  // open menus by level
    for (const MenuItem& item : o.menu) {
      const QString caption = qt_text(item.caption);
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
        QMenu* sub = parent->addMenu(caption);
        sub->menuAction()->setStatusTip(qt_text(item.help));
        stack.push_back(sub);
        continue;
      }
      QAction* action = parent->addAction(caption);
      action->setStatusTip(qt_text(item.help));
      if (!item.key.empty()) action->setShortcut(QKeySequence(qt_text(item.key)));
      const int id = item.id;
      QObject::connect(action, &QAction::triggered, [window, id] { deliver_command(window, id); });
      w.menu_actions[id] = action;
    }
  }

  static void build_toolbar(Window window, QtWindow& w, const WindowOptions& o) {
    if (o.toolbar.empty()) return;
    QToolBar* bar = w.top->addToolBar("Tools");
    bar->setObjectName("toolbar");
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    for (const ToolbarItem& item : o.toolbar) {
      if (item.style == kToolSeparator) {
        w.tool_actions.push_back(bar->addSeparator());
        continue;
      }
      const ToolImage* image = nullptr;
      if (item.bitmap.bitmap == kStandardImageSet) {
        if (item.image >= 1 && item.image <= int(standard_images().size()))
          image = &standard_images()[std::size_t(item.image - 1)];
      } else {
        image = bitmap_image(item.bitmap.bitmap);
      }
      QAction* action = bar->addAction(QIcon(image_pixmap(image)), qt_text(item.help));
      action->setToolTip(qt_text(item.help));
      const int id = item.id;
      QObject::connect(action, &QAction::triggered, [window, id] { deliver_command(window, id); });
      w.tool_actions.push_back(action);
    }
  }

  // Lets windows repaint while the program computes; at most every 40 ms unless forced. While a
  // command runs, user input waits.
  void pump(bool force) {
    if (force || !clock_.isValid() || clock_.elapsed() > 40) {
      QCoreApplication::processEvents(
          command_running() ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents, 20);
      clock_.start();
    }
  }

  // With KIT_SCREENSHOT_DIR set, the window is saved as "<title>.png" there when it waits or closes
  // (see save_grab() for windows of the same title).
  void screenshot(Window window) {
    const auto dir = platform::get_environment("KIT_SCREENSHOT_DIR");
    QtWindow* w = find(window);
    if (!dir || !w || !w->top || !w->top->isVisible()) return;
    QCoreApplication::processEvents(command_running() ? QEventLoop::ExcludeUserInputEvents
                                                      : QEventLoop::AllEvents);
    w = find(window);  // events let through may have closed it
    if (!w || !w->top) return;
    save_grab(w->top->grab(), *dir, window_title(window), window_title(window), window);
  }

  void screenshot_all() {
    if (!platform::get_environment("KIT_SCREENSHOT_DIR")) return;
    std::vector<Window> handles;
    for (auto& [handle, w] : windows_)
      if (w.top && w.top->isVisible()) handles.push_back(handle);
    for (Window handle : handles) screenshot(handle);
  }

  // Runs a dialog or message box modally, with its screenshot (KIT_SCREENSHOT_DIR) taken once it
  // shows; a scripted one closes as soon as it has shown. The windows kept usable during dialogs
  // take input meanwhile; every other window waits.
  int run_modal(QDialog& box, const std::string& name, const std::string& title, bool scripted) {
    const auto dir = platform::get_environment("KIT_SCREENSHOT_DIR");
    const long shown = --modal_boxes_shown_;  // a picture of its own, apart from the windows'
    if (dir || scripted)
      QTimer::singleShot(scripted ? 0 : 50, &box, [this, &box, dir, name, title, scripted, shown] {
        if (dir) save_grab(box.grab(), *dir, name, title, shown);
        if (scripted) box.done(QDialog::Accepted);
      });
    const std::vector<HungWindow> exempt = exempt_from_modality(box);
    const int answer = box.exec();
    for (const HungWindow& hung : exempt)
      if (hung.window) hung.window->setTransientParent(hung.before);
    return answer;
  }

  // A window hung on a modal box, and what it hung on before.
  struct HungWindow {
    QPointer<QWindow> window, before;
  };

  // A modal box blocks every window but those that hang on it: each window kept usable during
  // dialogs hangs on the box (as its transient window) until the box closes. A window that the
  // box itself hangs on stays as it is.
  std::vector<HungWindow> exempt_from_modality(QDialog& box) {
    std::vector<HungWindow> exempt;
    for (auto& [handle, w] : windows_) {
      if (!w.top || !usable_during_dialogs(handle)) continue;
      QWindow* window = w.top->windowHandle();
      if (!window) continue;
      box.winId();  // makes the box's own window
      QWindow* modal = box.windowHandle();
      if (!modal || window->isAncestorOf(modal, QWindow::IncludeTransients)) continue;
      exempt.push_back({window, window->transientParent()});
      window->setTransientParent(modal);
    }
    return exempt;
  }

  // Saves a window's picture as "<name>.png" (letters and digits kept, the rest '_') with a title
  // bar above it, as a window frame shows the title: cut short ("...") where it does not fit
  // beside the frame's buttons. The PNG file holds the whole title ("Title") and, when the bar
  // shows it cut, what it shows ("Title cut"). `shot_owner` tells the windows apart (a window's
  // handle; a negative number for each dialog or message box shown): a window saved again
  // replaces its own picture, another one of the same name gets a number after it
  // ("<name>_2.png", "<name>_3.png", ...) and leaves the first picture as it was.
  void save_grab(const QPixmap& picture, const std::string& dir, std::string name,
                 const std::string& title, long shot_owner) {
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    const std::string base = platform::normalise_path(dir) + "/" + name;
    std::string path = base + ".png";
    for (int n = 2;; ++n) {
      const auto [taken, fresh] = screenshot_owners_.try_emplace(path, shot_owner);
      if (fresh || taken->second == shot_owner) break;
      path = base + "_" + std::to_string(n) + ".png";
    }
    const QFont font = title_font();
    const QFontMetricsF metrics(font);
    const int bar = int(std::ceil(metrics.height())) + kTitleMargin;
    QImage image(picture.width(), picture.height() + bar, QImage::Format_RGB32);
    image.fill(QColor(214, 214, 214));
    QPainter painter(&image);
    painter.drawPixmap(0, bar, picture);
    const QString whole = qt_text(title);
    const int room = std::max(0, picture.width() - kFrameButtonsWidth - 2 * kTitleMargin);
    const QString shown = metrics.elidedText(whole, Qt::ElideRight, room);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(kTitleMargin, 0, room, bar), Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.drawText(QRect(picture.width() - bar, 0, bar, bar), Qt::AlignCenter, "x");
    painter.end();
    image.setText("Title", whole);
    if (shown != whole) image.setText("Title cut", shown);
    platform::make_folder(dir);
    image.save(qt_text(path));
  }

  // After a typed line: the line in the text, after the prompt it answers.
  static void show_typed_line(ScrollText& text, const QString& typed, bool after_prompt) {
    if (!after_prompt) {
      text.output->appendPlainText(typed);
      return;
    }
    QTextCursor end = text.output->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(typed);
  }

  std::map<Window, QtWindow> windows_;
  std::map<Window, std::unique_ptr<QPrinter>> printers_;  // print jobs between start and END_PRINT
  QEventLoop* loop_ = nullptr;
  Window loop_window_ = 0;
  QEventLoop* line_loop_ = nullptr;
  Window line_window_ = 0;
  QElapsedTimer clock_;
  QTimer* clock_timer_ = nullptr;  // keeps the time, date and lock items of status bars current
  LockKeys lock_keys_;             // as last read
#ifdef SUITE_HAVE_X11
  std::unique_ptr<X11LockKeys> x11_lock_keys_;
#endif
  bool wait_cursor_ = false;
  std::map<std::string, long> screenshot_owners_;  // the window each picture saved is of
  long modal_boxes_shown_ = 0;                     // counted down: -1, -2, ...
};

QtBackend* qt_backend() { return has_backend() ? dynamic_cast<QtBackend*>(&backend()) : nullptr; }

}  // namespace

std::unique_ptr<Backend> make_qt_backend() { return std::make_unique<QtBackend>(); }

QWidget* qt_widget(Window window) {
  QtBackend* b = qt_backend();
  QtWindow* w = b ? b->find(window) : nullptr;
  return w ? w->top.data() : nullptr;
}

QWidget* qt_client_widget(Window window) {
  QtBackend* b = qt_backend();
  QtWindow* w = b ? b->find(window) : nullptr;
  if (!w) return nullptr;
  if (w->canvas) return w->canvas;
  return w->text;
}

QAction* qt_toolbar_action(Window window, int button) {
  QtBackend* b = qt_backend();
  QtWindow* w = b ? b->find(window) : nullptr;
  if (!w || button < 1 || button > int(w->tool_actions.size())) return nullptr;
  return w->tool_actions[std::size_t(button - 1)];
}

QLabel* qt_status_label(Window window, int item) {
  QtBackend* b = qt_backend();
  QtWindow* w = b ? b->find(window) : nullptr;
  return w && w->status && item >= 1 ? w->status->label(std::size_t(item - 1)) : nullptr;
}

QString qt_text(const std::string& text) {
  const std::u32string chars = decode_text(text);
  return QString::fromUcs4(chars.data(), qsizetype(chars.size()));
}

QFont qt_font(const Font& font) {
  const ResolvedFont resolved = resolve_font(font.face, font.bold, font.italic);
  QFont f(qt_text(resolved.found ? resolved.family : font.face));
  const std::string generic = generic_family(font.face);
  f.setStyleHint(generic == "monospace" ? QFont::TypeWriter
                 : generic == "serif"   ? QFont::Serif
                                        : QFont::SansSerif);
  f.setPointSizeF(font.size > 0 ? font.size : 10);
  f.setItalic(font.italic);
  f.setBold(font.bold);
  return f;
}

void render_display_list(QPainter& painter, const DisplayList& list, const QSize& size) {
  const double W = size.width(), H = size.height();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(Qt::black);
  pen.setWidthF(1);
  QBrush brush(Qt::NoBrush);
  QFont font = qt_font(Font{});
  std::string face = Font{}.face;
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
        font = qt_font(Font{c.text, v[0], v[1] != 0, v[2] != 0, v[3]});
        face = c.text;
        font_rotation = v[3];
        break;
      case DrawCommand::kText: {
        painter.save();
        painter.setFont(font);
        const std::u32string chars = decode_text(c.text, face);
        const QString text = QString::fromUcs4(chars.data(), qsizetype(chars.size()));
        const QFontMetricsF metrics(font, painter.device());
        const double rotation = v[4] != 0 ? v[4] : font_rotation;
        // A centred text is centred on the window as it is now, whatever its size was when recorded.
        const double x = v[5] != 0 ? (W - metrics.horizontalAdvance(text)) / 2 : v[0] * W;
        painter.translate(x, v[1] * H);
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

}  // namespace platform
