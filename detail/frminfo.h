// The Information window: both stored actions of every conduit, as text.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "settings/roster.h"

#include <QLabel>

namespace zelvanta::detail
{

class FrmInfo : public forms::Form
{
    Q_OBJECT
public:
    // Runs the load: reads the roster with the window's own library objects and fits the window.
    explicit FrmInfo(zelvanta::settings::Library& library);

    int conduitCount() const { return N; }

private:
    void buildControls();
    void presentRow(const zelvanta::settings::ConduitRow& row);
    void fit();

    zelvanta::settings::LibraryObjects
        m_lib; // UserManager1, UserData1, ConduitManager1, ConduitData1

    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    forms::ControlArray<forms::ClickLabel> LblCndtName;
    forms::ControlArray<QLabel> LblPermActn;
    forms::ControlArray<QLabel> LblTempActn;
    forms::Button* btnAbout = nullptr;
    forms::Button* btnOK = nullptr;

    int N = 0;
};

} // namespace zelvanta::detail
