/*
 * Tests the About window: its captions and version text, its two link labels, palette, layout,
 * icon, and the ways it can be closed. Each test gets a fresh set of windows from `startWindows`
 * in `init` and gives them back in `cleanup`. `initTestCase` registers `UrlCatcher` as the handler
 * for http, https and mailto, so a link records its URL instead of opening a browser or mail
 * program. Because `whileMessageShows` fails the test, any message the window shows counts as a
 * failure. The `RecordingLibrary` handed to `registerDetailWindows` shows that the window makes no
 * library calls.
 */
#include "detail/detail.h"
#include "detail/frmabout.h"
#include "platform/forms/controls.h"
#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "tests/support/recording_library.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QtTest>

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::settings;
using namespace zelvanta::forms;
using namespace zelvanta::detail;

// Stands in for the browser and the mail program.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they were handed over; `init` clears it, so each test sees only its own.
    QList<QUrl> opened;
public Q_SLOTS:
    // `setUrlHandler` finds this slot by the string "open", so its name and `QUrl` parameter must
    // stay as they are.
    void open(const QUrl& url) { opened << url; }
};

class TstFrmAbout : public QObject, zelvanta::testing::WindowFixture
{
    Q_OBJECT

    zelvanta::testing::RecordingLibrary lib;
    UrlCatcher urls;

    // Returns null when the registry yields nothing or something other than a `FrmAbout`; callers
    // check it with `QVERIFY`.
    FrmAbout* open() { return qobject_cast<FrmAbout*>(windows->show(window::FrmAbout)); }
    // Looks a child up by object name inside the loaded About window. It is null once the window
    // is unloaded or when no child matches.
    template <class T = QWidget> T* control(const QString& name)
    {
        QWidget* w = windows->find(window::FrmAbout);
        return w ? w->findChild<T*>(name) : nullptr;
    }
    // The named label must exist, because its pointer is used without a check.
    QString text(const char* name) { return control<QLabel>(QLatin1String(name))->text(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The application name supplies both the "About Zelvanta" title and `lblTitle`.
        QCoreApplication::setApplicationName(QStringLiteral("Zelvanta"));
        forms::installFontSubstitutes();
        // A 64x64 dark green icon; `iconAndDialogFrame` expects it shown at 36x36 with its centre
        // pixel still dark green.
        QPixmap icon(64, 64);
        icon.fill(Qt::darkGreen);
        QApplication::setWindowIcon(QIcon(icon));
        // Routes every link scheme the window uses to `urls.open`, so a click only records the
        // URL.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls, "open");
    }

    void cleanupTestCase()
    {
        // Removes the handlers, so none still points at `urls` once the test case ends.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    void init()
    {
        // Reset for every test, because `versionNumbers` and `showingAgainOnlyBringsForward`
        // change the version.
        QCoreApplication::setApplicationVersion(QStringLiteral(ZELVANTA_VERSION));
        urls.opened.clear();
        startWindows();
        // Any message the window shows fails the current test and quotes the last message.
        whileMessageShows = [this] {
            QFAIL(qPrintable(QStringLiteral("unexpected message: ") + messages.last()));
        };
        registerDetailWindows(*windows, lib);
    }

    void cleanup() { stopWindows(); }

    void captionsFromTheApplicationRecord()
    {
        FrmAbout* w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("About Zelvanta"));
        QCOMPARE(text("lblTitle"), QStringLiteral("Zelvanta"));
        QCOMPARE(text("lblVersion"), QStringLiteral("Version ") + Version);
        QCOMPARE(text("lblDescription"),
                 QStringLiteral("   Instructions:\r\n"
                                "   1. Check the conduits you want to synchronize.\r\n"
                                "   2. Press OK.\r\n"
                                "   3. Synchronize your handheld.\r\n"
                                "\r\n"
                                "   For detailed instructions, go to \r\n"
                                "\r\n"
                                "   Send feedback to the "));
        QCOMPARE(text("Label1"), QStringLiteral("Zelvanta Home Page"));
        QCOMPARE(text("Label3"), QStringLiteral("author e-mail"));
        QVERIFY(!text("Label2").isEmpty());
        // The About window reads nothing through the library.
        QVERIFY(lib.callTexts().empty());
    }

    void versionNumbers_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        // The version is shown as three plain numbers: "2.05.007" becomes "Version 2.5.7", "3" is
        // padded to "Version 3.0.0", and "10.0.12" stays as it is.
        QTest::newRow("this program") << ZELVANTA_VERSION << QStringLiteral("Version ") + Version;
        QTest::newRow("leading zeros dropped") << "2.05.007"
                                               << "Version 2.5.7";
        QTest::newRow("major only") << "3"
                                    << "Version 3.0.0";
        QTest::newRow("two-digit revision") << "10.0.12"
                                            << "Version 10.0.12";
    }

    void versionNumbers()
    {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        // Set before `open`, because the window reads the version while it is built.
        QCoreApplication::setApplicationVersion(version);
        QVERIFY(open());
        QCOMPARE(text("lblVersion"), shown);
    }

    void links_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("home page") << "Label1" << QUrl(QStringLiteral(ZELVANTA_HOME_PAGE));
        QTest::newRow("e-mail to the author")
            << "Label3" << QUrl(QStringLiteral("mailto:" ZELVANTA_FEEDBACK_ADDRESS));
    }

    void links()
    {
        QFETCH(QString, label);
        QFETCH(QUrl, url);
        QVERIFY(open());
        auto* link = control<forms::LinkLabel>(label);
        QVERIFY(link);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton);
        // Exactly one URL is opened per click, and it is that link's own URL.
        QCOMPARE(urls.opened, QList<QUrl>{url});
        // Following a link leaves the About window open.
        QVERIFY(windows->find(window::FrmAbout));
    }

    // A dark theme: the texts take its colours, the links keep their navy.
    void textFollowsThePalette()
    {
        // Kept so the default palette can be put back at the end for the tests that follow.
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        dark.setColor(QPalette::Window, QColor(0x2a, 0x2e, 0x32));
        dark.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
        QApplication::setPalette(dark);
        QVERIFY(open());
        // Plain labels take the dark theme's text colour.
        for (const char* name : {"lblTitle", "Label2", "lblVersion", "lblDescription"})
            QCOMPARE(control<QLabel>(QLatin1String(name))->palette().color(QPalette::WindowText),
                     dark.color(QPalette::WindowText));
        // Link labels keep navy (0, 0, 128) whatever the palette says.
        for (const char* name : {"Label1", "Label3"})
            QCOMPARE(control<QLabel>(QLatin1String(name))->palette().color(QPalette::WindowText),
                     QColor(0, 0, 128));
        QApplication::setPalette(before);
    }

    // Tab reaches both links, which show the focus; Enter or Space opens the focused one.
    void linksByKeyboard_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<QUrl>("url");
        const QUrl home(QStringLiteral(ZELVANTA_HOME_PAGE));
        const QUrl mail(QStringLiteral("mailto:" ZELVANTA_FEEDBACK_ADDRESS));
        QTest::newRow("Enter on the home page") << 1 << int(Qt::Key_Return) << home;
        QTest::newRow("Space on the home page") << 1 << int(Qt::Key_Space) << home;
        QTest::newRow("keypad Enter on the e-mail") << 2 << int(Qt::Key_Enter) << mail;
    }
    void linksByKeyboard()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(QUrl, url);
        FrmAbout* w = open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The window opens with focus on OK. From there one Tab reaches the home page link and two
        // reach the e-mail link, matching the `tabs` column.
        QCOMPARE(QApplication::focusWidget(), control(QStringLiteral("cmdOK")));
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* link = qobject_cast<forms::LinkLabel*>(QApplication::focusWidget());
        QVERIFY(link);
        // The focus shows: the link looks different with it than without.
        QImage focused(link->size(), QImage::Format_ARGB32);
        link->render(&focused);
        // Keypad Enter is sent with `KeypadModifier`; Return and Space are sent without it.
        QTest::keyClick(link, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(urls.opened, QList<QUrl>{url});
        QVERIFY(windows->find(window::FrmAbout));
        control(QStringLiteral("cmdOK"))->setFocus();
        QImage plain(link->size(), QImage::Format_ARGB32);
        link->render(&plain);
        QVERIFY(focused != plain);
        // Esc still closes the window from a link.
        link->setFocus();
        QTest::keyClick(link, Qt::Key_Escape);
        // Esc unloads the window even when a link has focus.
        QVERIFY(!windows->find(window::FrmAbout));
    }

    void linksFinishTheirLines()
    {
        FrmAbout* w = open();
        auto* description = control<QLabel>(QStringLiteral("lblDescription"));
        for (const char* name : {"Label1", "Label3"}) {
            QWidget* link = control(QLatin1String(name));
            // `childAt` at a link's centre returns the link itself, so the link is stacked above
            // the description it overlaps.
            QCOMPARE(w->childAt(link->geometry().center()), link); // in front of the description
        }
        // The description alone, to see where its text lies.
        for (const char* name : {"Label1", "Label3"})
            control(QLatin1String(name))->hide();
        const QImage text = description->grab().toImage();
        // The first and last rows of `r` that hold text; -1 where none does.
        auto inkRows = [&text](const QRect& r) {
            std::pair<int, int> rows{-1, -1};
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    // A pixel darker than mid grey counts as text. The `break` moves on to the
                    // next row as soon as one is found.
                    if (qGray(text.pixel(x, y)) < 128) {
                        if (rows.first < 0)
                            rows.first = y;
                        rows.second = y;
                        break;
                    }
                }
            }
            return rows;
        };
        for (const char* name : {"Label1", "Label3"}) {
            QWidget* link = control(QLatin1String(name));
            // Moved into the description's coordinates, because the grabbed image starts at the
            // description's origin.
            const QRect r = link->geometry().translated(-description->pos());
            QVERIFY(description->rect().contains(r));
            // It covers none of the line's text, and starts where that text ends.
            const QFontMetrics fm(link->font());
            // One line of the link's font, tall, at the link's own position: no description text
            // may lie there.
            const QRect band(r.left(), r.top(), r.width(), fm.height());
            QVERIFY2(inkRows(band).first < 0, name);
            // Just left of it the line ends, on the link's own text rows.
            const auto [first, last] =
                inkRows(QRect(r.left() - 8, r.top() - 6, 8, fm.height() + 12));
            QVERIFY2(first >= r.top() && last < r.top() + fm.height(), name);
        }
        // The e-mail link sits below the home page link.
        QVERIFY(control(QStringLiteral("Label3"))->y() > control(QStringLiteral("Label1"))->y());
    }

    void iconAndDialogFrame()
    {
        FrmAbout* w = open();
        const QPixmap pic = control<QLabel>(QStringLiteral("picIcon"))->pixmap();
        QCOMPARE(pic.size(), QSize(36, 36));
        QCOMPARE(pic.toImage().pixelColor(18, 18), QColor(Qt::darkGreen));
        QCOMPARE(w->windowType(), Qt::Tool); // kept out of the task bar
        // A fixed size: the window cannot be resized.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(w->clientHeightTwips(), 3555);
        QVERIFY(control<QPushButton>(QStringLiteral("cmdOK"))->isDefault());
    }

    void dismissed_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key"); // 0: a mouse click on the target
        QTest::newRow("OK clicked") << "cmdOK" << 0;
        QTest::newRow("Enter on OK") << "cmdOK" << int(Qt::Key_Return);
        QTest::newRow("Esc on OK") << "cmdOK" << int(Qt::Key_Escape);
        QTest::newRow("Esc on the description") << "lblDescription" << int(Qt::Key_Escape);
        // An empty target with key -1 sends a close event to the window itself.
        QTest::newRow("close box") << "" << -1;
    }

    void dismissed()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        FrmAbout* w = open();
        // An empty target stands for the window.
        QWidget* t = target.isEmpty() ? w : control(target);
        QVERIFY(t);
        if (key == 0) {
            QTest::mouseClick(t, Qt::LeftButton);
        } else if (key > 0) {
            QTest::keyClick(t, Qt::Key(key));
        } else {
            QCloseEvent e;
            // Marked as spontaneous, so the window receives it as if the user had pressed the
            // close box rather than as a call to `close()`.
            QSpontaneKeyEvent::setSpontaneous(&e);
            QApplication::sendEvent(w, &e);
        }
        QVERIFY(!windows->find(window::FrmAbout));
        QVERIFY(!w->isVisible());
        // Closing the window opens no URL.
        QVERIFY(urls.opened.isEmpty());
    }

    void otherKeysKeepItOpen()
    {
        FrmAbout* w = open();
        QTest::keyClick(w, Qt::Key_A);
        // Ctrl+Return is not plain Enter, so it does not close the window either.
        QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(windows->find(window::FrmAbout));
    }

    void showingAgainOnlyBringsForward()
    {
        FrmAbout* w = open();
        // Changed after the first show. The second show returns the same window, and its label
        // keeps the version it was built with, which shows the window is not rebuilt.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
        QCOMPARE(open(), w);
        QCOMPARE(text("lblVersion"), QStringLiteral("Version ") + Version);
    }
};

QTEST_MAIN(TstFrmAbout)
#include "tst_frmabout.moc"
