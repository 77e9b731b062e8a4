#include "quick/simple.h"

#include "detail/detail.h"
#include "platform/autostart/autostart.h"
#include "platform/forms/errors.h"
#include "platform/forms/registry.h"
#include "settings/hotsync.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>

#include <map>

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

Simple::Simple(Library& library, TrayDec::Shell& shell)
    : forms::Form(QStringLiteral("Simple"), {4425, 2025, 3105, 3270}),
      HotSyncApi1(library.create(LibraryClass::HotSyncApi)), m_lib(LibraryObjects::create(library)),
      m_shell(shell)
{
    setWindowTitle(tr("Zelvanta - Simple"));
    setFont(forms::msSansSerif());
    buildControls();
    buildMenu();

    loadRows(true);
    btnClearAll->setDefault(false);
    btnOK->setDefault(true);

    m_tray = TrayDec::makeRecord(m_shell.windowHandle(*this),
                                 m_shell.iconHandle(QApplication::windowIcon()));
    m_shell.Shell_NotifyIcon(TrayDec::NIM_ADD, m_tray);

    connect(this, &forms::Form::activated, this, [this] {
        if (std::exchange(m_skipNextRefresh, false))
            return;
        run([this] { refresh(); });
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // The session is ending: the same unload as any other close request.
        if (!m_unloading)
            close();
    });

    hide();
    // Without a notification area, hiding would leave the program unreachable.
    m_shell.awaitNotificationArea(this, [this] { show(); });
}

Simple::~Simple()
{
    m_shell.Shell_NotifyIcon(TrayDec::NIM_DELETE, m_tray);
    m_shell.forgetWindow(m_tray.hWnd);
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
    connect(btnInfo, &QPushButton::clicked, this, [this] { run([] { forms::show("FrmInfo"); }); });
    connect(btnAbout, &QPushButton::clicked, this,
            [this] { run([] { forms::show("FrmAbout"); }); });
    connect(btnAdv, &QPushButton::clicked, this, [this] {
        run([this] {
            if (forms::show("FrmAdv"))
                hide();
        });
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { run([this] { ok(); }); });
    connectRow(0);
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

    connect(mnuSimple, &QAction::triggered, this, [this] { run([this] { showFromTray(); }); });
    connect(mnuAdv, &QAction::triggered, this, [this] { run([] { forms::show("FrmAdv"); }); });
    connect(mnuInfo, &QAction::triggered, this, [this] { run([] { forms::show("FrmInfo"); }); });
    connect(mnuLog, &QAction::triggered, this,
            [this] { run([this] { ShowLog(*HotSyncApi1, 0); }); });
    connect(numExit, &QAction::triggered, this, [this] { exitProgram(); });

    mnuPS->addSeparator();
    mnuStartup = item("mnuStartup", tr("Start with the &desktop"));
    mnuStartup->setCheckable(true);
    mnuStartup->setChecked(autostart::isEnabled());
    // Another program (or the user) may have changed the entry since.
    connect(mnuPS, &QMenu::aboutToShow, this,
            [this] { mnuStartup->setChecked(autostart::isEnabled()); });
    connect(mnuStartup, &QAction::triggered, this, [this](bool on) {
        run([on] { autostart::setEnabled(on, QCoreApplication::applicationFilePath()); });
        mnuStartup->setChecked(autostart::isEnabled());
    });
}

void Simple::connectRow(int row)
{
    connect(Label1[row], &forms::ClickLabel::clicked, this, [this, row] { labelClicked(row); });
}

void Simple::loadRows(bool storeDefaults)
{
    m_rows.clear();
    const RosterInfo info = LoadRoster(
        m_lib, {[this](int i) {
                    Label1.stack(i);
                    Check1.stack(i);
                    connectRow(i);
                },
                [this, storeDefaults](const ConduitRow& row) { presentRow(row, storeDefaults); }});
    N = info.count;
    // Without conduits the designed row stands for none.
    Label1[0]->setEnabled(N > 0);
    Check1[0]->setEnabled(N > 0);
    fit();
    QList<QWidget*> order(Check1.begin(), Check1.end());
    order << btnOK << btnClearAll << btnFillAll << isPerm << btnInfo << btnAdv << btnAbout;
    forms::setTabOrder(order);
}

void Simple::presentRow(const ConduitRow& row, bool storeDefaults)
{
    forms::ClickLabel* label = Label1[row.index];
    forms::TickBox* box = Check1[row.index];
    label->setText(QString::fromStdString(row.displayName));
    label->setAlignment(Qt::AlignCenter);
    forms::nameRow(label, row.displayName, row.fullName);
    forms::nameRow(box, row.displayName, row.fullName);
    m_rows.add(row);

    if (row.permanentAction == SyncAction::NotSet) {
        // A conduit without a standing setting starts out synchronizing, and says so.
        box->setState(CheckState::Checked);
        if (storeDefaults) {
            std::int32_t creatorId = row.creatorId;
            WritePermanent(*m_lib.userData, creatorId, SyncAction::Synchronize);
            WriteNextSync(*m_lib.userData, creatorId, SyncAction::Synchronize);
        }
    } else {
        applyAction(box, row.permanentAction);
    }
    applyAction(box, row.nextSyncAction);
}

void Simple::fit()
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
    fitRows(f);
}

void Simple::refresh()
{
    for (int i = 0; i < N; ++i) {
        std::int32_t creatorId = 0;
        try {
            creatorId = m_rows.address(m_lib, i);
        } catch (const RosterChangedError&) {
            // The rows no longer match the installed conduits: show the list as it is now.
            reloadRows(false);
            return;
        }
        const SyncAction permanent = ReadPermanent(*m_lib.userData, creatorId);
        const SyncAction next = ReadNextSync(*m_lib.userData, creatorId);
        applyAction(Check1[i], permanent);
        applyAction(Check1[i], next);
    }
}

void Simple::reloadRows(bool keepChoices)
{
    std::map<std::int32_t, CheckState> choices;
    if (keepChoices) {
        for (int i = 0; i < N; ++i)
            choices[m_rows.creatorAt(i)] = Check1[i]->state();
    }
    // Back to the designed single row, then load afresh.
    Label1.truncate();
    Check1.truncate();
    Label1[0]->clear();
    forms::nameRow(Label1[0], {}, {});
    Check1[0]->setState(CheckState::Unchecked);
    // Only the start-up load stores anything by itself; a refresh or OK never writes more.
    loadRows(false);
    for (int i = 0; i < N; ++i) {
        const auto it = choices.find(m_rows.creatorAt(i));
        if (it != choices.end())
            Check1[i]->setState(it->second);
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
    try {
        // All or nothing: every row must still show its conduit before any is written.
        m_rows.verify(m_lib);
    } catch (RosterChangedError& e) {
        reloadRows(true);
        e.setReloaded();
        throw;
    }
    const bool permanent = isPerm->state() == CheckState::Checked;
    for (int i = 0; i < N; ++i) {
        std::int32_t creatorId = m_rows.address(m_lib, i);
        const CheckState state = Check1[i]->state();
        if (permanent) {
            const SyncAction a =
                state == CheckState::Checked ? SyncAction::Synchronize : SyncAction::DoNothing;
            WritePermanent(*m_lib.userData, creatorId, a);
            WriteNextSync(*m_lib.userData, creatorId, a);
        } else if (state == CheckState::Checked) {
            WriteNextSync(*m_lib.userData, creatorId, SyncAction::Synchronize);
        } else if (state == CheckState::Unchecked) {
            WriteNextSync(*m_lib.userData, creatorId, SyncAction::DoNothing);
        }
    }
    detail::unloadDetailWindows();
    hide();
}

void Simple::run(const std::function<void()>& handler)
{
    if (!forms::guarded(isVisible() ? this : nullptr, handler))
        m_skipNextRefresh = isVisible();
}

void Simple::showFromTray()
{
    refresh();
    // The activation that showing brings would only read the same values again.
    m_skipNextRefresh = true;
    forms::bringForward(this);
}

void Simple::hideEvent(QHideEvent* e)
{
    m_skipNextRefresh = false;
    forms::Form::hideEvent(e);
}

void Simple::trayMessage(int code)
{
    switch (code) {
    case TrayDec::WM_LBUTTONDBLCLK:
        run([this] { showFromTray(); });
        break;
    case TrayDec::WM_RBUTTONDOWN:
        mnuPS->popup(QCursor::pos());
        break;
    default: // single clicks, button releases and moves do nothing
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

void Simple::escapePressed()
{
    // Esc does what the close box does, short of ending the program.
    if (m_shell.notificationAreaAvailable())
        hide();
}

void Simple::closeBoxRequested(QCloseEvent* e)
{
    // The close box only hides, unless there is no notification area to come back from.
    if (m_shell.notificationAreaAvailable()) {
        e->ignore();
        hide();
        return;
    }
    closeRequested(e);
}

void Simple::closeRequested(QCloseEvent* e)
{
    e->accept();
    m_unloading = true;
    detail::unloadDetailWindows();
    removeTrayIcon();
    forms::unload(QStringLiteral("Simple"));
    QCoreApplication::quit();
}

} // namespace zelvanta::quick
