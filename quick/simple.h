// The quick window: one tick box per conduit, the start-up object, owner of the tray icon.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/roster_form.h"
#include "quick/traydec.h"

#include <QMenu>

#include <memory>
#include <vector>

class QAction;

namespace zelvanta::quick
{

class Simple : public forms::RosterForm, public TrayDec::TrayTarget
{
    Q_OBJECT
public:
    // Runs the load: reads the roster (storing the default for conduits without a permanent
    // action), adds the tray icon and hides the window, or keeps it shown where no tray exists.
    Simple(forms::Registry& windows, settings::Library& library, TrayDec::Shell& shell);
    ~Simple() override;

    // Shows what is stored, on every row the user has not changed since it was last shown.
    void refresh();
    // What a double-click on the icon and "&Simple" do: refresh, then show.
    void showFromTray();
    // "&Exit": remove the icon, unload the quick window, end the program.
    void exitProgram();

    void trayGesture(tray::Gesture gesture) override;

    const TrayDec::NOTIFYICONDATA& trayRecord() const { return m_tray; }
    QMenu* trayMenu() const override { return mnuPS; }

protected:
    void escapePressed() override;
    void closeBoxRequested(QCloseEvent* e) override;
    void closeRequested(QCloseEvent* e) override;
    // Without a notification area the tray menu opens on the window itself.
    void contextMenuEvent(QContextMenuEvent* e) override;

    void stackRow(int i) override;
    void presentRow(const settings::ConduitRow& row) override;
    void clearRows() override;
    forms::RowsFit rowsFit() const override;
    QList<QWidget*> tabRow(int i) const override;
    QList<QWidget*> tabAfterRows() const override;
    void showEmptyRow(bool empty) override;
    QVariantList choice(int row) const override;
    void setChoice(int row, const QVariantList& choice) override;

private:
    void buildControls();
    void buildMenu();
    void ok();
    void labelClicked(int row);
    void fillAll(forms::CheckState s);
    void removeTrayIcon();
    // Stores the start-up's defaults; a failure is told, and the program goes on.
    void storeDefaults(const std::vector<settings::ConduitRow>& loaded);
    // Hidden by Esc or the close box: what the user changed is dropped.
    void cancel();

    std::unique_ptr<settings::Dispatch> HotSyncApi1;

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

    bool m_unloading = false;
};

} // namespace zelvanta::quick
