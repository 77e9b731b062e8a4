// The Advanced window: one of the four actions per conduit, and which choices become permanent.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "settings/roster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <functional>

namespace zelvanta::detail
{

class FrmAdv : public forms::Form
{
    Q_OBJECT
public:
    // Runs the load: reads the roster with the window's own library objects and fits the window.
    explicit FrmAdv(zelvanta::settings::Library& library);

    int conduitCount() const { return N; }

private:
    void buildControls();
    void loadRows();
    void reloadRows();
    void presentRow(const zelvanta::settings::ConduitRow& row);
    void fit();
    void selectAll(zelvanta::settings::SyncAction action, const QString& warning);
    void allDefault();
    void ok();
    void cancel();
    void simple();
    void run(const std::function<void()>& handler);

    zelvanta::settings::LibraryObjects
        m_lib; // UserManager1, UserData1, ConduitManager1, ConduitData1

    forms::ControlArray<forms::ClickLabel> Label1;
    forms::ControlArray<QComboBox> Combo1;
    forms::ControlArray<QCheckBox> Check1;
    QLabel* Label2 = nullptr;
    QLabel* lblActions = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    forms::Button* BtnInfo = nullptr;
    forms::Button* BtnSync = nullptr;
    forms::Button* BtnNoth = nullptr;
    forms::Button* btnRstrHH = nullptr;
    forms::Button* BtnRstrPC = nullptr;
    forms::Button* BtnAll = nullptr;
    forms::Button* BtnSimple = nullptr;
    forms::Button* BtnCancel = nullptr;
    forms::Button* BtnOK = nullptr;

    int N = 0;
    zelvanta::settings::RowConduits m_rows;
};

} // namespace zelvanta::detail
