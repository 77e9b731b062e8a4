#include "detail/detail.h"
#include "platform/forms/controls.h"
#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "tests/support/form_state.h"
#include "tests/support/recording_library.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::forms;

using forms::CheckState;

class TestForms : public QObject, WindowFixture
{
    Q_OBJECT

    static QList<QMessageBox*> failureBoxes()
    {
        QList<QMessageBox*> found;
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                found << box;
        }
        return found;
    }
    static QMessageBox* failureBox() { return failureBoxes().value(0); }

private Q_SLOTS:
    void initTestCase() { forms::installFontSubstitutes(); }

    void init() { startWindows(); }
    void cleanup() { stopWindows(); }

    void twipsFollowTheLogicalDpi()
    {
        QWidget w;
        const double tpp = forms::twipsPerPixelX(&w);
        QCOMPARE(tpp, 1440.0 / w.screen()->logicalDotsPerInchX());
        forms::place(&w, {240, 150, 1335, 255});
        QCOMPARE(w.geometry(), QRect(qRound(240 / tpp), qRound(150 / tpp), qRound(1335 / tpp),
                                     qRound(255 / tpp)));
        QCOMPARE(forms::designed(&w), (forms::TwipsRect{240, 150, 1335, 255}));
    }

    // StackRow: element i takes element 0's size and look, 100 twips below element i-1.
    void stackRowCopiesElementZero()
    {
        QWidget parent;
        auto* first = new forms::ClickLabel(&parent);
        first->setObjectName(QStringLiteral("Label1_0"));
        first->setAlignment(Qt::AlignRight);
        QFont f = forms::tahoma(true);
        first->setFont(f);
        forms::place(first, {360, 645, 1335, 315});
        forms::ControlArray<forms::ClickLabel> rows(first);
        rows.stack(1);
        forms::ClickLabel* third = rows.stack(2);
        QCOMPARE(third->objectName(), QStringLiteral("Label1_2"));
        QCOMPARE(forms::designed(third), (forms::TwipsRect{360, 645 + 2 * 415, 1335, 315}));
        QCOMPARE(third->alignment(), Qt::AlignRight);
        QCOMPARE(third->font(), first->font());
        QCOMPARE(third->textFormat(), Qt::PlainText);
        QVERIFY(third->text().isEmpty());
        QVERIFY(!third->isHidden());
    }

    // Thousands of rows side by side made every repaint of one row weigh it against all of them.
    // In a window's rows pane, stacked rows go into small blocks and keep their designed place;
    // a truncate leaves the pane as designed.
    void manyRowsLieInBlocksAtTheirDesignedPlace()
    {
        forms::Form w(*windows, QStringLiteral("Rows"), {0, 0, 3000, 3000});
        QWidget* pane = w.rowsPane();
        auto* box = forms::make<forms::TickBox>(pane, "Check1_0", {1680, 120, 255, 255});
        auto* label = forms::make<forms::ClickLabel>(pane, "Label1_0", {240, 150, 1335, 255});
        forms::ControlArray<forms::TickBox> boxes(box);
        forms::ControlArray<forms::ClickLabel> labels(label);
        const int rows = 2000;
        for (int i = 1; i < rows; ++i) {
            labels.stack(i); // the lower control first: its block grows upwards for the box
            boxes.stack(i);
        }
        const QList<QWidget*> direct = pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QVERIFY2(direct.size() < 10, qPrintable(QString::number(direct.size())));
        for (int i : {1, 31, 32, 33, 1023, 1024, 1999}) {
            for (QWidget* c : {static_cast<QWidget*>(boxes[i]), static_cast<QWidget*>(labels[i])}) {
                QVERIFY(c->parentWidget() != pane);
                QCOMPARE(QRect(c->mapTo(pane, QPoint()), c->size()),
                         forms::toPixels(forms::designed(c), c));
                QVERIFY(QRect(QPoint(), c->parentWidget()->size()).contains(c->geometry()));
                QCOMPARE(pane->findChild<QWidget*>(c->objectName()), c);
            }
        }
        QCOMPARE(forms::designed(boxes[1999]).top, 120 + 1999 * 355);
        // Tab goes from row to row across blocks and groups.
        auto nextTab = [](QWidget* from) {
            QWidget* w = from->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            return w;
        };
        for (int i : {31, 1023})
            QCOMPARE(nextTab(boxes[i]), boxes[i + 1]);
        boxes.truncate();
        labels.truncate();
        QCOMPARE(pane->findChildren<QWidget*>(), (QList<QWidget*>{box, label}));
        // Stacked again after a truncate, rows come out as the first time.
        QCOMPARE(QRect(boxes.stack(1)->mapTo(pane, QPoint()), box->size()),
                 forms::toPixels({1680, 475, 255, 255}, box));
    }

    void userClickNeverGrays()
    {
        forms::TickBox box;
        box.resize(20, 20);
        box.setState(CheckState::Grayed);
        QCOMPARE(box.state(), CheckState::Grayed);
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(box.state(), CheckState::Checked);
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(box.state(), CheckState::Unchecked);
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(box.state(), CheckState::Checked);
    }

    void labelClickNeedsPressAndReleaseInside()
    {
        forms::ClickLabel label;
        label.resize(80, 20);
        QSignalSpy clicked(&label, &forms::ClickLabel::clicked);
        QTest::mouseClick(&label, Qt::LeftButton);
        QTest::mouseClick(&label, Qt::RightButton);
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(200, 5));
        QCOMPARE(clicked.count(), 1);
    }

    void captionWrapsOnlyWhenTwoLinesTall_data()
    {
        QTest::addColumn<int>("heightTwips");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("one line tall") << 375 << false;
        QTest::newRow("two lines tall") << 495 << true;
    }
    void captionWrapsOnlyWhenTwoLinesTall()
    {
        QFETCH(int, heightTwips);
        QFETCH(bool, wraps);
        QWidget parent;
        parent.setFont(forms::tahoma());
        auto* b = new forms::Button(QStringLiteral("Overwrite &Handheld"), &parent);
        forms::place(b, {0, 0, 975, heightTwips});
        parent.show(); // hidden widgets get their resize events when shown
        QCOMPARE(b->text().contains(QLatin1Char('\n')), wraps);
        QCOMPARE(b->caption(), QStringLiteral("Overwrite &Handheld"));
        QCOMPARE(b->accessibleName(), QStringLiteral("Overwrite Handheld"));
        // The mnemonic survives the line break.
        QCOMPARE(b->shortcut(), QKeySequence(Qt::ALT | Qt::Key_H));
    }

    void windowsByNameLoadOnceAndUnload()
    {
        int loads = 0;
        windows->add(QStringLiteral("FrmX"), WindowGroup::Main, [&loads](Registry& w) {
            ++loads;
            return new forms::Form(w, QStringLiteral("FrmX"), {0, 0, 1500, 1500});
        });
        QWidget* first = windows->show(QStringLiteral("FrmX"));
        QCOMPARE(windows->show(QStringLiteral("FrmX")), first);
        QCOMPARE(loads, 1);
        QVERIFY(first->isVisible());
        first->hide();
        QVERIFY(windows->find(QStringLiteral("FrmX")));

        // The close box of an ordinary form unloads it; the next show loads it afresh.
        first->show();
        first->close();
        QVERIFY(!windows->find(QStringLiteral("FrmX")));
        QWidget* second = windows->show(QStringLiteral("FrmX"));
        QCOMPARE(loads, 2);
        QCOMPARE(windows->loaded(), QStringList{QStringLiteral("FrmX")});
        windows->unload(QStringLiteral("FrmX"));
        windows->unload(QStringLiteral("FrmX")); // unloading twice is harmless
        QVERIFY(!windows->find(QStringLiteral("FrmX")));
        QVERIFY(!second->isVisible());
        QCOMPARE(windows->show(QStringLiteral("Nothing")), nullptr);
    }

    // As in a dialog: the focused button takes Enter, the default one takes it from anything
    // else; Esc presses the cancel button.
    void keysPressTheRightButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pressed"); // empty: none
        QTest::newRow("Enter on the default button") << "ok" << int(Qt::Key_Return) << "ok";
        QTest::newRow("Enter on Cancel") << "cancel" << int(Qt::Key_Return) << "cancel";
        QTest::newRow("keypad Enter on another button") << "other" << int(Qt::Key_Enter) << "other";
        QTest::newRow("Enter on a tick box") << "box" << int(Qt::Key_Return) << "ok";
        QTest::newRow("Esc on another button") << "other" << int(Qt::Key_Escape) << "cancel";
        QTest::newRow("Esc on a tick box") << "box" << int(Qt::Key_Escape) << "cancel";
        QTest::newRow("Space on another button") << "other" << int(Qt::Key_Space) << "other";
    }
    void keysPressTheRightButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, pressed);
        forms::Form form(*windows, QStringLiteral("F"), {0, 0, 3000, 2000});
        auto* box = new forms::TickBox(&form);
        box->setObjectName(QStringLiteral("box"));
        QStringList clicks;
        for (const char* name : {"other", "cancel", "ok"}) {
            auto* b = new forms::Button(QLatin1String(name), &form);
            b->setObjectName(QLatin1String(name));
            connect(b, &QPushButton::clicked, this, [&clicks, name] { clicks << name; });
        }
        form.findChild<QPushButton*>(QStringLiteral("ok"))->setDefault(true);
        form.setCancelButton(form.findChild<QPushButton*>(QStringLiteral("cancel")));
        form.show();
        QWidget* target = form.findChild<QWidget*>(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(clicks, pressed.isEmpty() ? QStringList() : QStringList{pressed});
        // With a modifier, Enter presses nothing.
        clicks.clear();
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(clicks, QStringList());
    }

    // The button that takes Enter looks it: the focused one, else the designed default.
    void focusedButtonLooksDefault()
    {
        forms::Form form(*windows, QStringLiteral("F"), {0, 0, 3000, 2000});
        auto* box = new forms::TickBox(&form);
        auto* cancel = new forms::Button(QStringLiteral("&Cancel"), &form);
        auto* ok = new forms::Button(QStringLiteral("&Ok"), &form);
        ok->setDefault(true);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        cancel->setFocus();
        QVERIFY(cancel->isDefault());
        QVERIFY(!ok->isDefault());
        box->setFocus();
        QVERIFY(ok->isDefault());
        QVERIFY(!cancel->isDefault());
    }

    // Shown by name or brought forward directly, a minimized window comes back.
    void minimizedWindowComesBack_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("by name") << true;
        QTest::newRow("brought forward") << false;
    }
    void minimizedWindowComesBack()
    {
        QFETCH(bool, byName);
        windows->add(QStringLiteral("F"), WindowGroup::Main, [](Registry& w) {
            return new forms::Form(w, QStringLiteral("F"), {0, 0, 3000, 2000});
        });
        QWidget* w = windows->show(QStringLiteral("F"));
        w->showMinimized();
        QVERIFY(w->isMinimized());
        if (byName)
            QCOMPARE(windows->show(QStringLiteral("F")), w);
        else
            forms::bringForward(w);
        QVERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
    }

    // A text wider than its label shows its start, whatever the alignment: from the left edge,
    // or centred in a centred label.
    void longTextShowsItsStart_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        const QString longName = QStringLiteral("Upper Memo Cond");
        QTest::newRow("centred, too long") << int(Qt::AlignCenter) << longName << true;
        QTest::newRow("right-aligned, too long") << int(Qt::AlignRight) << longName << true;
        QTest::newRow("left, too long") << int(Qt::AlignLeft) << longName << true;
        QTest::newRow("fits") << int(Qt::AlignCenter) << QStringLiteral("To Do") << false;
        // Only the trailing spaces of a fitted name are too much: they go, the name stays whole.
        QTest::newRow("padding too wide")
            << int(Qt::AlignRight) << QStringLiteral("Memo           ") << true;
    }
    void longTextShowsItsStart()
    {
        QFETCH(int, alignment);
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QWidget parent;
        auto* label = new forms::ClickLabel(&parent);
        label->setAlignment(Qt::Alignment(alignment));
        label->setText(text);
        const QFontMetrics fm(label->font());
        int width = fm.horizontalAdvance(QStringLiteral("Upper Me"));
        // Room to spare beside a cut text, so that where it is drawn shows.
        while (width - fm.horizontalAdvance(fm.elidedText(text.trimmed(), Qt::ElideRight, width)) <
               6)
            ++width;
        label->resize(width, 20);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QString shown = label->shownText();
        QCOMPARE(label->text(), text);
        if (!cut) {
            QCOMPARE(shown, text);
            return;
        }
        QVERIFY2(shown != text, qPrintable(shown));
        QVERIFY2(text.startsWith(shown.chopped(1).trimmed()) || text.trimmed() == shown,
                 qPrintable(shown));
        QVERIFY2(shown.startsWith(text.left(2)), qPrintable(shown));
        // Painted from the left edge, or centred in a centred label.
        QImage image(label->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label->render(&image);
        int firstInk = image.width();
        int lastInk = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    firstInk = std::min(firstInk, x);
                    lastInk = std::max(lastInk, x);
                }
            }
        }
        QVERIFY(lastInk >= 0);
        const int left =
            alignment & Qt::AlignHCenter ? (width - fm.horizontalAdvance(shown)) / 2 : 0;
        QVERIFY2(std::abs(firstInk - left) <= 2,
                 qPrintable(QStringLiteral("ink from %1, expected %2").arg(firstInk).arg(left)));
    }

    // A failure box blocks only the window it is about; one of its own blocks nothing, so the
    // tray icon stays in use. Neither holds up the handler that failed.
    void messagesBlockOnlyTheirWindow_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<int>("modality");
        QTest::newRow("about a window") << true << int(Qt::WindowModal);
        QTest::newRow("of its own") << false << int(Qt::NonModal);
    }
    void messagesBlockOnlyTheirWindow()
    {
        QFETCH(bool, withParent);
        QFETCH(int, modality);
        letMessagesWait();
        QWidget parent;
        parent.show();
        bool answered = false;
        windows->showError(withParent ? &parent : nullptr, QStringLiteral("<b>plain</b>"));
        windows->whenAnswered([&answered] { answered = true; });
        QMessageBox* box = failureBox();
        QVERIFY(box);
        QCOMPARE(int(box->windowModality()), modality);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QVERIFY(!answered);
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(answered);
        QVERIFY(!failureBox());
    }

    // A storm of failing events (menu clicks over D-Bus, say) is one message: the first opens
    // the box, the rest join it without waiting on it, told or counted. Answered, the next
    // failure is a message of its own again.
    void failureStormIsOneMessage()
    {
        letMessagesWait();
        QWidget about;
        about.show();
        constexpr int Storm = 3000;
        int ran = 0;
        int depth = 0;
        int deepest = 0;
        int mostBoxes = 0;
        for (int i = 0; i < Storm; ++i) {
            QMetaObject::invokeMethod(
                qApp,
                [&, i] {
                    deepest = std::max(deepest, ++depth);
                    windows->guarded(&about, [&, i] {
                        ++ran;
                        mostBoxes = std::max(mostBoxes, int(failureBoxes().size()));
                        throw std::runtime_error(i % 2 ? "the log is unreadable"
                                                       : "the disk is full");
                    });
                    --depth;
                },
                Qt::QueuedConnection);
        }
        // Boxes that wait inside one another would never let the storm end: answered here.
        QTimer unwind;
        connect(&unwind, &QTimer::timeout, [&] {
            if (mostBoxes > 1 || deepest > 1) {
                for (QMessageBox* b : failureBoxes())
                    b->done(QMessageBox::Ok);
            }
        });
        unwind.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(ran, Storm, 60000);
        QCOMPARE(deepest, 1);
        QCOMPARE(mostBoxes, 1);
        QMessageBox* box = failureBox();
        QVERIFY(box);
        QTRY_VERIFY2(box->text().contains(
                         QStringLiteral("More failures while this message was open: 2998.")),
                     qPrintable(box->text()));
        QVERIFY(
            box->text().startsWith(QStringLiteral("the disk is full\n\nthe log is unreadable")));

        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!failureBox());
        windows->guarded(&about, [] { throw std::runtime_error("once more"); });
        QVERIFY(failureBox());
        QCOMPARE(failureBox()->text(), QStringLiteral("once more"));
        QCOMPARE(failureBoxes().size(), 1);
    }

    // A window unloaded while a message about it waits for its answer: the message stays, and
    // what joins it meanwhile is not lost with the window.
    void messageOutlivesItsWindow()
    {
        letMessagesWait();
        windows->add(QStringLiteral("F"), WindowGroup::Main, [](Registry& w) {
            return new forms::Form(w, QStringLiteral("F"), {0, 0, 3000, 2000});
        });
        QWidget* f = windows->show(QStringLiteral("F"));
        windows->guarded(f, [] { throw std::runtime_error("about F"); });
        windows->unload(QStringLiteral("F"));
        windows->guarded(nullptr, [] { throw std::runtime_error("after F"); });
        flushUnloads();
        QTRY_COMPARE(failureBoxes().size(), 1);
        QTRY_COMPARE(failureBox()->text(), QStringLiteral("about F\n\nafter F"));
        QCOMPARE(failureBox()->windowModality(), Qt::NonModal);
    }

    // The designs measure heights from the outer edge of a classic frame (19-pixel caption,
    // 4-pixel borders): the client area gets what that leaves, whatever frame is drawn around it
    // (the offscreen platform reports a 2-pixel one).
    void outerHeightsUseTheClassicFrame()
    {
        forms::Form form(*windows, QStringLiteral("F"), {0, 0, 3000, 2000});
        form.winId();
#ifndef Q_OS_WIN // Windows may draw the classic frame itself (Wine does)
        QVERIFY(form.frame().top() * forms::twipsPerPixelY(&form) < 285);
#endif
        QCOMPARE(form.outerHeightTwips(), 2405);
        form.setOuterHeightTwips(3785);
        QCOMPARE(form.clientHeightTwips(), 3380);
        QCOMPARE(form.outerHeightTwips(), 3785);
        QCOMPARE(form.height(), forms::toPixelsY(3380, &form));
        // Past the screen, the client area fills the available height inside the drawn frame.
        const QMargins m = form.frame();
        form.setOuterHeightTwips(form.availableOuterHeightTwips());
        QCOMPARE(form.height() + m.top() + m.bottom(), form.screen()->availableGeometry().height());
    }

    // Every show puts the client area at its designed place, or as near as keeps the frame on
    // the screen; where the user moved it meanwhile does not count.
    void shownAtTheDesignedPlace_data()
    {
        // In pixels from the available area's top left corner; negative: from its far edge.
        QTest::addColumn<QPoint>("designed");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("moves");
        const QSize simple(207, 218);
        QTest::newRow("inside") << QPoint(295, 135) << simple << false;
        QTest::newRow("past the right edge") << QPoint(-100, 135) << simple << true;
        QTest::newRow("past the bottom edge") << QPoint(295, -100) << simple << true;
        QTest::newRow("above the top edge") << QPoint(295, 0) << simple << true;
        QTest::newRow("taller than the screen") << QPoint(295, 135) << QSize(207, 4000) << true;
    }
    void shownAtTheDesignedPlace()
    {
        QFETCH(QPoint, designed);
        QFETCH(QSize, size);
        QFETCH(bool, moves);
        QWidget probe;
        const QRect avail = probe.screen()->availableGeometry();
        const double tx = forms::twipsPerPixelX(&probe);
        const double ty = forms::twipsPerPixelY(&probe);
        const QPoint at(
            designed.x() < 0 ? avail.right() + 1 + designed.x() : avail.left() + designed.x(),
            designed.y() < 0 ? avail.bottom() + 1 + designed.y() : avail.top() + designed.y());
        forms::Form form(*windows, QStringLiteral("F"),
                         {qRound(at.x() * tx), qRound(at.y() * ty), qRound(size.width() * tx),
                          qRound(size.height() * ty)});
        QPoint first;
        for (int i = 0; i < 10; ++i) {
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCoreApplication::processEvents();
            if (i == 0)
                first = form.geometry().topLeft();
            QCOMPARE(form.geometry().topLeft(), first);
            form.setGeometry(QRect(avail.topLeft() + QPoint(40, 60), form.size()));
            form.hide();
        }
        QCOMPARE(first != at, moves);
        // The frame drawn, reported once the window was shown.
        const QMargins m = form.frame();
        const QRect outer = QRect(first, form.size()).marginsAdded(m);
        if (size.height() < avail.height()) {
            QVERIFY2(avail.contains(outer),
                     qPrintable(QStringLiteral("%1,%2").arg(first.x()).arg(first.y())));
        } else {
            // Too tall to fit: the caption bar stays on the screen.
            QCOMPARE(outer.top(), avail.top());
        }
    }

    // A list window fits itself to its rows: from the design up to the screen's height, its
    // anchored controls a fixed distance above the outer bottom edge, nothing else moving, and
    // past the screen's height the rows scroll between controls that stay in view.
    void listWindowsFitTheirRows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("conduits");
        QTest::addColumn<int>("outer");    // 0: the designed size, -1: the screen's height
        QTest::addColumn<int>("designed"); // client height
        // "name=twips": top edge this far above the outer bottom edge.
        QTest::addColumn<QStringList>("anchored");
        // "name.top=twips", "name.left=twips": where it stays.
        QTest::addColumn<QStringList>("unmoved");
        QTest::addColumn<QStringList>("inView"); // beside the scrolling rows
        QTest::addColumn<QString>("lastRow");    // the last row's control the keyboard reaches

        const QStringList advAnchored{"BtnOK=995", "Label4=1235"};
        const QStringList advUnmoved{"BtnCancel.top=5400", "lblActions.top=960"};
        const QStringList advInView{"BtnOK",     "Label4",     "Label2",
                                    "BtnCancel", "lblActions", "BtnInfo"};
        const auto adv = [&](const char* name, int conduits, int outer) {
            QTest::newRow(name) << QString(window::FrmAdv) << conduits << outer << 5970
                                << advAnchored << advUnmoved << advInView
                                << QStringLiteral("Combo1_%1");
        };
        adv("Advanced: none", 0, 0);
        adv("Advanced: 11 keep the design", 11, 0);
        adv("Advanced: 12", 12, 6920);
        adv("Advanced: 13", 13, 7335);
        adv("Advanced: 16", 16, 8580);
        adv("Advanced: 40, the screen's height", 40, -1);
        adv("Advanced: 60, the screen's height", 60, -1);

        const QStringList infoAnchored{"btnOK=875", "btnAbout=875"};
        const QStringList infoUnmoved{"btnAbout.left=3840", "btnOK.left=4800"};
        const QStringList infoInView{"btnOK", "btnAbout", "Label2", "Label3"};
        const auto info = [&](const char* name, int conduits, int outer) {
            QTest::newRow(name) << QString(window::FrmInfo) << conduits << outer << 1290
                                << infoAnchored << infoUnmoved << infoInView << QString();
        };
        info("Information: none", 0, 0);
        info("Information: one", 1, 0);
        info("Information: two", 2, 2365);
        info("Information: three", 3, 2720);
        info("Information: six", 6, 3785);
        info("Information: 60, the screen's height", 60, -1);
    }
    void listWindowsFitTheirRows()
    {
        QFETCH(QString, window);
        QFETCH(int, conduits);
        QFETCH(int, outer);
        QFETCH(int, designed);
        QFETCH(QStringList, anchored);
        QFETCH(QStringList, unmoved);
        QFETCH(QStringList, inView);
        QFETCH(QString, lastRow);
        lib.conduits = testing::numberedConduits(conduits);
        detail::registerDetailWindows(*windows, lib);
        auto* w = qobject_cast<forms::Form*>(windows->show(window));
        QVERIFY(w);
        const auto control = [w](const QString& name) {
            QWidget* c = w->findChild<QWidget*>(name);
            if (!c)
                qWarning("no control %s", qPrintable(name));
            return c;
        };

        QCOMPARE(rowsScroll(*w), outer < 0);
        if (outer < 0)
            outer = w->availableOuterHeightTwips();
        if (outer == 0) {
            QCOMPARE(w->clientHeightTwips(), designed);
            outer = w->outerHeightTwips();
            QVERIFY(outer > designed);
        }
        QCOMPARE(w->outerHeightTwips(), outer);
        QCOMPARE(w->height(), forms::toPixelsY(w->clientHeightTwips(), w));
        for (const QString& a : anchored) {
            QWidget* c = control(a.section(u'=', 0, 0));
            const int top = outer - a.section(u'=', 1).toInt();
            QCOMPARE(forms::designed(c).top, top);
            QCOMPARE(c->y(), forms::toPixelsY(top, w));
        }
        for (const QString& u : unmoved) {
            const forms::TwipsRect r = forms::designed(control(u.section(u'.', 0, 0)));
            const int at = u.section(u'=', 1).toInt();
            QCOMPARE(u.contains(QStringLiteral(".top=")) ? r.top : r.left, at);
        }
        if (!rowsScroll(*w))
            return;
        QWidget* area = control(QStringLiteral("rowsScroll"));
        QVERIFY(area->geometry().height() > 0);
        for (const QString& name : inView) {
            QWidget* c = control(name);
            QVERIFY2(!area->geometry().intersects(c->geometry()), qPrintable(name));
            QVERIFY2(w->rect().contains(c->geometry()), qPrintable(name));
        }
        if (lastRow.isEmpty())
            return;
        // The last row comes into view when the keyboard reaches it.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QWidget* last = control(lastRow.arg(conduits - 1));
        last->setFocus();
        QVERIFY(area->geometry().contains(QRect(last->mapTo(w, QPoint(0, 0)), last->size())));
    }

private:
    // What the list windows read; outlives the windows of each test.
    testing::RecordingLibrary lib;
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
