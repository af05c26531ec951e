// The yardstick of the start-up benchmark: a bare Qt Widgets program that opens one white
// phone-sized window and, once its first paint has been handed to the screen, writes the same
// "first paint" line as lintel's start-up trace and quits.
#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaintWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
      qApp->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this,
          [] {
            std::fprintf(stderr, "bare window startup: first paint\n");
            std::fflush(stderr);
            QApplication::quit();
          },
          Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstPaintWatch watch;
  app.installEventFilter(&watch);
  QWidget window;
  window.resize(375, 667);
  window.setAutoFillBackground(true);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, Qt::white);
  window.setPalette(pal);
  window.show();
  return QApplication::exec();
}
