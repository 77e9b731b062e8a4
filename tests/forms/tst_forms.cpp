#include "controls.h"
#include "form.h"
#include "windows.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using forms::CheckState;

class TestForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { forms::installFontSubstitutes(); }

    void cleanup()
    {
        forms::clearRegistry();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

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
        forms::registerWindow(QStringLiteral("FrmX"), [&loads] {
            ++loads;
            return new forms::Form(QStringLiteral("FrmX"), {0, 0, 1500, 1500});
        });
        QWidget* first = forms::show(QStringLiteral("FrmX"));
        QCOMPARE(forms::show(QStringLiteral("FrmX")), first);
        QCOMPARE(loads, 1);
        QVERIFY(first->isVisible());
        forms::hide(QStringLiteral("FrmX"));
        QVERIFY(forms::isLoaded(QStringLiteral("FrmX")));

        // The close box of an ordinary form unloads it; the next show loads it afresh.
        first->show();
        first->close();
        QVERIFY(!forms::isLoaded(QStringLiteral("FrmX")));
        QWidget* second = forms::show(QStringLiteral("FrmX"));
        QCOMPARE(loads, 2);
        QCOMPARE(forms::loadedWindows(), QStringList{QStringLiteral("FrmX")});
        forms::unload(QStringLiteral("FrmX"));
        forms::unload(QStringLiteral("FrmX")); // unloading twice is harmless
        QVERIFY(!forms::isLoaded(QStringLiteral("FrmX")));
        QVERIFY(!second->isVisible());
        QCOMPARE(forms::show(QStringLiteral("Nothing")), nullptr);
    }

    void enterPressesTheDefaultButton()
    {
        forms::Form form(QStringLiteral("F"), {0, 0, 3000, 2000});
        auto* other = new forms::Button(QStringLiteral("&Other"), &form);
        auto* ok = new forms::Button(QStringLiteral("&Ok"), &form);
        other->setAutoDefault(false);
        ok->setDefault(true);
        QSignalSpy clicked(ok, &QPushButton::clicked);
        QSignalSpy otherClicked(other, &QPushButton::clicked);
        form.show();
        other->setFocus();
        QTest::keyClick(&form, Qt::Key_Return);
        QTest::keyClick(other, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(otherClicked.count(), 0);
        QTest::keyClick(&form, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(clicked.count(), 2);
    }

    void outerHeightIncludesTheFrame()
    {
        forms::Form form(QStringLiteral("F"), {0, 0, 3000, 2000});
        const QMargins m = form.frame();
        QVERIFY(m.top() > 0); // reported, or an ordinary frame assumed
        const int frameTwips = qRound((m.top() + m.bottom()) * forms::twipsPerPixelY(&form));
        QCOMPARE(form.outerHeightTwips(), 2000 + frameTwips);
        form.setOuterHeightTwips(3785);
        QCOMPARE(form.outerHeightTwips(), 3785);
        QCOMPARE(form.height(), forms::toPixelsY(3785 - frameTwips, &form));
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
