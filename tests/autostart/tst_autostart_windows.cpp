// "Start with the desktop" on Windows: the user's Run value, in a registry sandbox.
#include "platform/autostart/autostart.h"
#include "platform/autostart/autostart_registry.h"
#include "tests/support/registry_sandbox.h"

#include <QTest>

#include <windows.h>

#include <stdexcept>

using namespace zelvanta;
using zelvanta::testing::RegistrySandbox;

namespace
{

const QString runKeyText =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// The Run value as Windows reads it at log-on; null when there is none.
QString runValue()
{
    wchar_t data[1024];
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, autostart::RunKey, autostart::ValueName, RRF_RT_REG_SZ,
                     nullptr, data, &size) != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(data);
}

// What the Task Manager writes beside the value when the user switches an entry off or on.
void setApproval(BYTE first)
{
    const BYTE approval[12] = {first};
    QCOMPARE(RegSetKeyValueW(HKEY_CURRENT_USER, autostart::ApprovedKey, autostart::ValueName,
                             REG_BINARY, approval, sizeof approval),
             LONG(ERROR_SUCCESS));
}

} // namespace

class TestAutostartWindows : public QObject
{
    Q_OBJECT

private:
    RegistrySandbox registry;

private Q_SLOTS:
    void initTestCase() { QVERIFY(registry.isValid()); }
    void init() { registry.clear(); }

    void runCommandQuotesThePath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("command");
        QTest::newRow("spaces, forward slashes") << "C:/Program Files/Zelvanta/zelvanta.exe"
                                                 << "\"C:\\Program Files\\Zelvanta\\zelvanta.exe\"";
        QTest::newRow("plain") << "C:\\z\\zelvanta.exe"
                               << "\"C:\\z\\zelvanta.exe\"";
        QTest::newRow("not ASCII")
            << QString::fromUtf8("D:/Jörg/Zelvanta 1.96/zelvanta.exe")
            << QString::fromUtf8("\"D:\\Jörg\\Zelvanta 1.96\\zelvanta.exe\"");
    }
    void runCommandQuotesThePath()
    {
        QFETCH(QString, program);
        QFETCH(QString, command);
        QCOMPARE(autostart::runCommand(program), command);
    }

    void switchesOnAndOff()
    {
        const QString program = QString::fromUtf8("C:/Program Files/Zelvanta ä/zelvanta.exe");
        QVERIFY(!autostart::isEnabled());
        autostart::setEnabled(true, program);
        QVERIFY(autostart::isEnabled());
        QCOMPARE(runValue(), autostart::runCommand(program));
        autostart::setEnabled(true, program); // again: still the one value, still on
        QVERIFY(autostart::isEnabled());
        autostart::setEnabled(false, program);
        QVERIFY(runValue().isNull());
        QVERIFY(!autostart::isEnabled());
        autostart::setEnabled(false, program); // nothing to remove is no failure
    }

    // Switched off in the Task Manager the value stays; switching on here undoes that.
    void switchedOffElsewhere_data()
    {
        QTest::addColumn<int>("approval");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("switched off") << 0x03 << false;
        QTest::newRow("switched on again") << 0x02 << true;
        QTest::newRow("switched off (older mark)") << 0x07 << false;
    }
    void switchedOffElsewhere()
    {
        QFETCH(int, approval);
        QFETCH(bool, enabled);
        autostart::setEnabled(true, QStringLiteral("C:/z/zelvanta.exe"));
        setApproval(BYTE(approval));
        QCOMPARE(autostart::isEnabled(), enabled);
        autostart::setEnabled(true, QStringLiteral("C:/z/zelvanta.exe"));
        QVERIFY(autostart::isEnabled());
    }

    void failureSaysWhere()
    {
        // The Run key cannot be made under a volatile parent, on Windows as under Wine.
        QVERIFY(registry.makeVolatile(L"Software\\Microsoft\\Windows\\CurrentVersion"));
        try {
            autostart::setEnabled(true, QStringLiteral("C:/z/zelvanta.exe"));
            QFAIL("expected a failure");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                         QStringLiteral("Could not write the autostart entry ") + runKeyText +
                         QStringLiteral("\\Zelvanta: ")),
                     e.what());
        }
        QVERIFY(!autostart::isEnabled());
    }
};

QTEST_GUILESS_MAIN(TestAutostartWindows)
#include "tst_autostart_windows.moc"
