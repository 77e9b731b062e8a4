// The floor for the start-up benchmark: a Qt Widgets program that shows a tray icon and ends at
// the first turn of its event loop, doing nothing else.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Lets the benchmark wait until the notification area it started has come up.
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0)
        return QSystemTrayIcon::isSystemTrayAvailable() ? 0 : 1;

    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
