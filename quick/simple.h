// The quick window: one tick box per conduit, the start-up object, owner of the tray icon.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "quick/traydec.h"
#include "settings/roster.h"

#include <QMenu>

#include <memory>
#include <vector>

class QAction;

namespace zelvanta::quick
{

class Simple : public forms::Form, public TrayDec::TrayTarget
{
    Q_OBJECT
public:
    // Runs the load: reads the roster (storing 0 for conduits without a permanent action),
    // adds the tray icon and hides the window, or keeps it shown where no tray exists.
    Simple(zelvanta::settings::Library& library, TrayDec::Shell& shell);
    ~Simple() override;

    void refresh();
    // What a double-click on the icon and "&Simple" do: refresh, then show.
    void showFromTray();
    // "&Exit": remove the icon, unload the quick window, end the program.
    void exitProgram();

    void trayMessage(int code) override;

    int conduitCount() const { return N; }
    const TrayDec::NOTIFYICONDATA& trayRecord() const { return m_tray; }
    QMenu* trayMenu() const override { return mnuPS; }

protected:
    void escapePressed() override;
    void closeBoxRequested(QCloseEvent* e) override;
    void closeRequested(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // Without a notification area the tray menu opens on the window itself.
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void buildControls();
    void buildMenu();
    // `storeDefaults`: store 0 as both actions of conduits without a permanent action.
    void loadRows(bool storeDefaults);
    void fit();
    void presentRow(const zelvanta::settings::ConduitRow& row, bool storeDefaults);
    void ok();
    void labelClicked(int row);
    void fillAll(forms::CheckState s);
    void removeTrayIcon();
    void reloadRows(bool keepChoices);
    // Runs a handler behind the error boundary; after a failure the activation that follows the
    // message box must not re-read the rows over what the user set.
    void run(const std::function<void()>& handler);
    void connectRow(int row);

    std::unique_ptr<zelvanta::settings::Dispatch> HotSyncApi1;
    zelvanta::settings::LibraryObjects
        m_lib; // UserManager1, UserData1, ConduitManager1, ConduitData1

    forms::ControlArray<forms::ClickLabel> Label1;
    forms::ControlArray<forms::TickBox> Check1;
    forms::Button* btnClearAll = nullptr;
    forms::Button* btnFillAll = nullptr;
    QLabel* Label2 = nullptr;
    forms::TickBox* isPerm = nullptr;
    forms::Button* btnInfo = nullptr;
    forms::Button* btnAdv = nullptr;
    forms::Button* btnAbout = nullptr;
    forms::Button* btnOK = nullptr;

    QMenu* mnuPS = nullptr;
    QAction* mnuSimple = nullptr;
    QAction* mnuAdv = nullptr;
    QAction* mnuInfo = nullptr;
    QAction* mnuLog = nullptr;
    QAction* numExit = nullptr;
    QAction* mnuStartup = nullptr; // start with the desktop session

    TrayDec::Shell& m_shell;
    TrayDec::NOTIFYICONDATA m_tray;

    int N = 0;
    zelvanta::settings::RowConduits m_rows;
    // Set when the coming activation must not re-read the rows: right after a refresh, or
    // after a failed handler whose message box hands the activation back.
    bool m_skipNextRefresh = false;
    bool m_unloading = false;
};

} // namespace zelvanta::quick
