// The Information window: both stored actions of every conduit, as text.
#pragma once

#include "controls.h"
#include "form.h"
#include "roster.h"

#include <QLabel>

class FrmInfo : public forms::Form
{
    Q_OBJECT
public:
    // Runs the load: reads the roster with the window's own library objects and fits the window.
    explicit FrmInfo(zelvanta::Library& library);

    int conduitCount() const { return N; }

private:
    void buildControls();
    void presentRow(const zelvanta::ConduitRow& row);
    void fit();

    zelvanta::LibraryObjects m_lib; // UserManager1, UserData1, ConduitManager1, ConduitData1

    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    forms::ControlArray<forms::ClickLabel> LblCndtName;
    forms::ControlArray<QLabel> LblPermActn;
    forms::ControlArray<QLabel> LblTempActn;
    forms::Button* btnAbout = nullptr;
    forms::Button* btnOK = nullptr;

    int N = 0;
};
