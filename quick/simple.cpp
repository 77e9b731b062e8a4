#include "quick/simple.h"

#include "platform/autostart/autostart.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "settings/hotsync.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QTimer>

#include <exception>

namespace zelvanta::quick
{

using namespace settings;
using forms::CheckState;

namespace
{

constexpr int DesignedOkTop = 2520;
constexpr int FitFromRows = 7;
constexpr int ButtonsLeft = 2040;

// How a stored action shows in a tick box; anything else leaves the box as it is.
void applyAction(forms::TickBox* box, SyncAction action)
{
    switch (action) {
    case SyncAction::Synchronize:
        box->setState(CheckState::Checked);
        break;
    case SyncAction::DesktopOverwritesHandheld:
    case SyncAction::HandheldOverwritesDesktop:
        box->setState(CheckState::Grayed);
        break;
    case SyncAction::DoNothing:
        box->setState(CheckState::Unchecked);
        break;
    default:
        break;
    }
}

} // namespace

Simple::Simple(forms::Registry& windows, Library& library, TrayDec::Shell& shell)
    : forms::RosterForm(windows, window::Simple, {4425, 2025, 3105, 3270}, library),
      HotSyncApi1(library.create(LibraryClass::HotSyncApi)), m_shell(shell)
{
    setWindowTitle(tr("Zelvanta - Simple"));
    setFont(forms::msSansSerif());
    buildControls();
    buildMenu();

    storeDefaults(loadRows());
    btnClearAll->setDefault(false);
    btnOK->setDefault(true);

    m_tray = TrayDec::makeRecord(m_shell.windowHandle(*this),
                                 m_shell.iconHandle(QApplication::windowIcon()));
    m_shell.Shell_NotifyIcon(TrayDec::NIM_ADD, m_tray);

    // Every activation shows what is stored now.
    connect(this, &forms::Form::activated, this, [this] { guarded([this] { refresh(); }); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // The session is ending: the same unload as any other close request.
        if (!m_unloading)
            close();
    });

    // Standing in for the icon, a window that leaves none shown brings this one back, as the
    // icon would.
    connect(&m_shell, &TrayDec::Shell::noWindowLeft, this, [this] {
        if (!m_unloading)
            guarded([this] { showFromTray(); });
    });

    hide();
    // Without a notification area, hiding would leave the program unreachable.
    m_shell.awaitNotificationArea(this);
}

Simple::~Simple()
{
    m_shell.Shell_NotifyIcon(TrayDec::NIM_DELETE, m_tray);
    m_shell.forgetWindow(m_tray.hWnd);
}

void Simple::storeDefaults(const std::vector<ConduitRow>& loaded)
{
    // A configuration that cannot be written is still shown: the defaults are told to be
    // missing once the window is up, and none of them is half stored.
    std::exception_ptr failed;
    try {
        StoreDefaults(lib(), loaded);
    } catch (const HotSyncError&) {
        failed = std::current_exception();
    }
    if (!failed)
        return;
    // Said once the registry has the window, from the event loop.
    QTimer::singleShot(0, this,
                       [this, failed] { guarded([failed] { std::rethrow_exception(failed); }); });
}

void Simple::buildControls()
{
    Label1.reset(forms::make<forms::ClickLabel>(rowsPane(), "Label1_0", {240, 150, 1335, 255}));
    Label1[0]->setAlignment(Qt::AlignCenter);
    Check1.reset(forms::make<forms::TickBox>(rowsPane(), "Check1_0", {1680, 120, 255, 255}));

    auto button = [this](const char* name, const QString& caption, forms::TwipsRect r) {
        return forms::make<forms::Button>(this, name, r, caption);
    };
    btnClearAll = button("btnClearAll", tr("&Clear all"), {2040, 120, 975, 375});
    btnFillAll = button("btnFillAll", tr("&Fill all"), {2040, 600, 975, 375});

    Label2 = forms::makeLabel(this, "Label2", tr("Default"), {2160, 1200, 615, 255});
    isPerm = forms::make<forms::TickBox>(this, "isPerm", {2760, 1200, 255, 255});
    isPerm->setAccessibleName(tr("Default"));
    Label2->setBuddy(isPerm);

    btnInfo = button("btnInfo", tr("&Info"), {2040, 1560, 975, 375});
    btnAdv = button("btnAdv", tr("&Advanced"), {2040, 2040, 975, 375});
    btnAbout = button("btnAbout", tr("&About"), {2040, 2520, 975, 375});
    btnOK = button("btnOK", tr("&Ok"), {960, DesignedOkTop, 975, 375});
    btnOK->setFont(forms::msSansSerif(true));

    connect(btnClearAll, &QPushButton::clicked, this, [this] { fillAll(CheckState::Unchecked); });
    connect(btnFillAll, &QPushButton::clicked, this, [this] { fillAll(CheckState::Checked); });
    connect(btnInfo, &QPushButton::clicked, this,
            [this] { guarded([this] { windows().show(window::FrmInfo); }); });
    connect(btnAbout, &QPushButton::clicked, this,
            [this] { guarded([this] { windows().show(window::FrmAbout); }); });
    connect(btnAdv, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (windows().show(window::FrmAdv))
                hide();
        });
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { ok(); }); });
    stackRow(0);
}

void Simple::buildMenu()
{
    mnuPS = new QMenu(tr("Zelvanta Menu"), this);
    mnuPS->setObjectName(QStringLiteral("mnuPS"));
    auto item = [this](const char* name, const QString& caption) {
        QAction* a = mnuPS->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnuSimple = item("mnuSimple", tr("&Simple"));
    mnuAdv = item("mnuAdv", tr("&Advanced"));
    mnuInfo = item("mnuInfo", tr("&Info"));
    mnuLog = item("mnuLog", tr("&Log"));
    numExit = item("numExit", tr("&Exit"));

    connect(mnuSimple, &QAction::triggered, this, [this] { guarded([this] { showFromTray(); }); });
    connect(mnuAdv, &QAction::triggered, this,
            [this] { guarded([this] { windows().show(window::FrmAdv); }); });
    connect(mnuInfo, &QAction::triggered, this,
            [this] { guarded([this] { windows().show(window::FrmInfo); }); });
    connect(mnuLog, &QAction::triggered, this,
            [this] { guarded([this] { ShowLog(*HotSyncApi1, 0); }); });
    connect(numExit, &QAction::triggered, this, [this] { exitProgram(); });

    mnuPS->addSeparator();
    mnuStartup = item("mnuStartup", autostart::menuCaption());
    mnuStartup->setCheckable(true);
    mnuStartup->setChecked(autostart::isEnabled());
    // Another program (or the user) may have changed the entry since.
    connect(mnuPS, &QMenu::aboutToShow, this,
            [this] { mnuStartup->setChecked(autostart::isEnabled()); });
    connect(mnuStartup, &QAction::triggered, this, [this](bool on) {
        guarded([on] { autostart::setEnabled(on, QCoreApplication::applicationFilePath()); });
        mnuStartup->setChecked(autostart::isEnabled());
    });
}

void Simple::stackRow(int i)
{
    if (i > 0) {
        Label1.stack(i);
        Check1.stack(i);
    }
    Label1[i]->setOnClick([this, i] { labelClicked(i); });
}

void Simple::presentRow(const ConduitRow& row)
{
    forms::ClickLabel* label = Label1[row.index];
    forms::TickBox* box = Check1[row.index];
    label->setText(QString::fromStdString(row.displayName));
    label->setAlignment(Qt::AlignCenter);
    forms::nameRow({label, box}, row.displayName, row.fullName);

    // A conduit without a standing setting starts out with the default (the load stores it);
    // an action pending for the next HotSync stays, and is what the box shows.
    applyAction(box,
                row.permanentAction == SyncAction::NotSet ? DefaultAction : row.permanentAction);
    applyAction(box, row.nextSyncAction);
}

void Simple::clearRows()
{
    Label1.truncate();
    Check1.truncate();
    Label1[0]->clear();
    forms::nameRow({Label1[0]}, {}, {});
    Check1[0]->setState(CheckState::Unchecked);
}

forms::RowsFit Simple::rowsFit() const
{
    // OK follows the rows from seven on, and with it the window's bottom edge; fewer rows keep
    // the design. With no conduit there is no last row to measure: the design stays.
    const forms::TwipsRect ok = forms::designed(btnOK);
    const bool grow = N >= FitFromRows;
    if (!grow)
        forms::moveTop(btnOK, DesignedOkTop);
    forms::RowsFit f;
    f.grow = grow;
    f.rowsBottom = forms::designed(Label1.last()).bottom();
    f.below = ok.height + ok.height + 500;
    f.anchored = {btnOK};
    f.anchorDesigned = false;
    f.rowsTop = forms::designed(Check1[0]).top;
    f.rowsRight = ButtonsLeft;
    return f;
}

QList<QWidget*> Simple::tabRow(int i) const
{
    return {Check1[i]};
}

QList<QWidget*> Simple::tabAfterRows() const
{
    return {btnOK, btnClearAll, btnFillAll, isPerm, btnInfo, btnAdv, btnAbout};
}

void Simple::showEmptyRow(bool empty)
{
    Label1[0]->setEnabled(!empty);
    Check1[0]->setEnabled(!empty);
}

QVariantList Simple::choice(int row) const
{
    return {int(Check1[row]->state())};
}

void Simple::setChoice(int row, const QVariantList& choice)
{
    Check1[row]->setState(CheckState(choice.value(0).toInt()));
}

void Simple::refresh()
{
    std::vector<StoredActions> stored;
    try {
        stored = ReadActions(lib(), rows());
    } catch (const RosterChangedError&) {
        // The rows no longer match the installed conduits: show the list as it is now.
        reloadRows();
        return;
    }
    for (int i = 0; i < N; ++i) {
        // A row the user changed since it was last shown keeps the user's choice.
        if (changedByUser(i))
            continue;
        applyAction(Check1[i], stored[std::size_t(i)].permanent);
        applyAction(Check1[i], stored[std::size_t(i)].nextSync);
        rememberShown(i);
    }
}

void Simple::labelClicked(int row)
{
    forms::TickBox* box = Check1[row];
    if (box->state() == CheckState::Checked)
        box->setState(CheckState::Unchecked);
    else if (box->state() == CheckState::Unchecked)
        box->setState(CheckState::Checked);
}

void Simple::fillAll(CheckState s)
{
    for (int i = 0; i < N; ++i)
        Check1[i]->setState(s);
}

void Simple::ok()
{
    const bool permanent = isPerm->state() == CheckState::Checked;
    std::vector<RowChoice> choices;
    choices.reserve(std::size_t(N));
    for (int i = 0; i < N; ++i) {
        const CheckState state = Check1[i]->state();
        const SyncAction a =
            state == CheckState::Checked ? SyncAction::Synchronize : SyncAction::DoNothing;
        if (permanent)
            choices.push_back({i, a, a});
        else if (state != CheckState::Grayed)
            choices.push_back({i, std::nullopt, a});
        else
            choices.push_back({i, std::nullopt, std::nullopt}); // addressed, nothing written
    }
    writeChoices(choices);
    rememberShown();
    // Hidden with no notification area, nothing but a new start would bring it back.
    if (!m_shell.notificationAreaAvailable()) {
        exitProgram();
        return;
    }
    windows().unloadGroup(forms::WindowGroup::Detail);
    hide();
}

void Simple::showFromTray()
{
    refresh();
    forms::bringForward(this);
}

void Simple::trayGesture(tray::Gesture gesture)
{
    switch (gesture) {
    case tray::Gesture::OpenWindow:
        guarded([this] { showFromTray(); });
        break;
    case tray::Gesture::OpenMenu:
        mnuPS->popup(QCursor::pos());
        break;
    }
}

void Simple::contextMenuEvent(QContextMenuEvent* e)
{
    if (m_shell.notificationAreaAvailable()) {
        forms::Form::contextMenuEvent(e);
        return;
    }
    mnuPS->popup(e->globalPos());
}

void Simple::removeTrayIcon()
{
    m_shell.Shell_NotifyIcon(TrayDec::NIM_DELETE, m_tray);
}

void Simple::exitProgram()
{
    removeTrayIcon();
    close();
}

void Simple::cancel()
{
    dropChanges();
    hide();
}

void Simple::escapePressed()
{
    // Esc does what the close box does, short of ending the program.
    if (m_shell.notificationAreaAvailable())
        cancel();
}

void Simple::closeBoxRequested(QCloseEvent* e)
{
    // The close box only hides, unless there is no notification area to come back from.
    if (m_shell.notificationAreaAvailable()) {
        e->ignore();
        cancel();
        return;
    }
    closeRequested(e);
}

void Simple::closeRequested(QCloseEvent* e)
{
    e->accept();
    m_unloading = true;
    windows().unloadGroup(forms::WindowGroup::Detail);
    removeTrayIcon();
    windows().unload(window::Simple);
    QCoreApplication::quit();
}

} // namespace zelvanta::quick
