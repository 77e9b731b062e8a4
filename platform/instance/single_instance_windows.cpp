#include "platform/instance/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QPointer>

#include <windows.h>

namespace zelvanta::instance
{

namespace
{

// The request and the running instance's answer to it.
constexpr UINT ShowRequest = WM_APP + 0x5A;
constexpr LRESULT ShowAnswer = 0x5A454C56;

QString systemText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD len = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = len ? QString::fromWCharArray(buffer, int(len)).trimmed() : QString();
    LocalFree(buffer);
    return text.isEmpty() ? QStringLiteral("error %1").arg(code) : text;
}

std::wstring wide(const QString& s)
{
    return s.toStdWString();
}

} // namespace

class SingleInstance::Guard
{
public:
    Guard(SingleInstance& owner, const QString& key);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    bool askRunningToShow(int waitMs);
    bool listen(std::function<void()> onShow);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool tryLock();

    SingleInstance& m_owner;
    SingleInstance::Role& m_role;
    QString& m_problem;
    std::function<void()> m_onShow;
    QString m_lockName;
    QString m_windowClass;
    HANDLE m_lock = nullptr;
    HWND m_window = nullptr;
    bool m_classRegistered = false;
};

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_guard(std::make_unique<Guard>(*this, key))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askRunningToShow(int waitMs)
{
    return m_guard->askRunningToShow(waitMs);
}

bool SingleInstance::listen(std::function<void()> onShow)
{
    return m_guard->listen(std::move(onShow));
}

SingleInstance::Guard::Guard(SingleInstance& owner, const QString& key)
    : m_owner(owner), m_role(owner.m_role), m_problem(owner.m_problem)
{
    const QString name = QStringLiteral("Zelvanta-%1")
                             .arg(QString::fromLatin1(
                                 QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256)
                                     .toHex()
                                     .left(16)));
    // Local\: the user's own session; another session runs a Zelvanta of its own.
    m_lockName = QStringLiteral("Local\\") + name;
    m_windowClass = name;
    HANDLE lock = CreateMutexW(nullptr, TRUE, wide(m_lockName).c_str());
    const DWORD error = GetLastError();
    if (!lock) {
        m_problem =
            QStringLiteral("cannot make the mutex %1 (%2)").arg(m_lockName, systemText(error));
        return;
    }
    m_lock = lock;
    // An existing mutex is opened, not taken.
    m_role = error == ERROR_ALREADY_EXISTS ? Role::Secondary : Role::Primary;
}

SingleInstance::Guard::~Guard()
{
    if (m_window)
        DestroyWindow(m_window);
    if (m_classRegistered)
        UnregisterClassW(wide(m_windowClass).c_str(), GetModuleHandleW(nullptr));
    if (m_lock) {
        if (m_role == Role::Primary)
            ReleaseMutex(m_lock);
        CloseHandle(m_lock);
    }
}

bool SingleInstance::Guard::tryLock()
{
    // Abandoned: its owner ended without letting go, which hands it on just the same.
    const DWORD rc = WaitForSingleObject(m_lock, 0);
    return rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED;
}

bool SingleInstance::Guard::askRunningToShow(int waitMs)
{
    if (m_role != Role::Secondary)
        return false;
    const std::wstring windowClass = wide(m_windowClass);
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        // The running one ended meanwhile: this one is the instance now.
        if (tryLock()) {
            m_role = Role::Primary;
            return false;
        }
        HWND window = FindWindowExW(HWND_MESSAGE, nullptr, windowClass.c_str(), nullptr);
        if (!window) {
            // Not listening yet: it is still starting up.
            Sleep(20);
            continue;
        }
        // This start came from the user, so it may hand the foreground to the window it asks for.
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        AllowSetForegroundWindow(process);
        DWORD_PTR answer = 0;
        const UINT timeout = UINT(qMax<qint64>(deadline.remainingTime(), 1));
        return SendMessageTimeoutW(window, ShowRequest, 0, 0, SMTO_ABORTIFHUNG, timeout, &answer) !=
                   0 &&
               LRESULT(answer) == ShowAnswer;
    }
    return false;
}

LRESULT CALLBACK SingleInstance::Guard::windowProc(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam)
{
    if (message == ShowRequest) {
        auto* self = reinterpret_cast<Guard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self)
            return 0;
        // Answered at once; the asker need not wait for the window, nor for a message box in it.
        QMetaObject::invokeMethod(
            &self->m_owner,
            [self] {
                if (self->m_onShow)
                    self->m_onShow();
            },
            Qt::QueuedConnection);
        return ShowAnswer;
    }
    // The installer ends a running Zelvanta before it replaces its files; it finds this window by
    // its title.
    if (message == WM_CLOSE) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool SingleInstance::Guard::listen(std::function<void()> onShow)
{
    if (m_role != Role::Primary || m_window)
        return false;
    m_onShow = std::move(onShow);
    const std::wstring windowClass = wide(m_windowClass);
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Guard::windowProc;
    wc.hInstance = module;
    wc.lpszClassName = windowClass.c_str();
    if (!RegisterClassExW(&wc))
        return false;
    m_classRegistered = true;
    // Message-only: never shown, and found only by processes on this desktop.
    HWND window = CreateWindowExW(0, windowClass.c_str(), L"Zelvanta", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, module, nullptr);
    if (!window)
        return false;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = window;
    return true;
}

} // namespace zelvanta::instance
