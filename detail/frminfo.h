// The Information window: both stored actions of every conduit, as text.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/roster_form.h"

#include <QLabel>

namespace zelvanta::detail
{

class FrmInfo : public forms::RosterForm
{
    Q_OBJECT
public:
    // Runs the load: reads the roster with the window's own library objects and fits the window.
    FrmInfo(forms::Registry& windows, settings::Library& library);

protected:
    void stackRow(int i) override;
    void presentRow(const settings::ConduitRow& row) override;
    void clearRows() override;
    forms::RowsFit rowsFit() const override;
    QList<QWidget*> tabRow(int i) const override;
    QList<QWidget*> tabAfterRows() const override;
    // Without conduits the designed first row stays as designed: empty.
    void showEmptyRow(bool) override {}

private:
    void buildControls();

    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    forms::ControlArray<forms::ClickLabel> LblCndtName;
    forms::ControlArray<QLabel> LblPermActn;
    forms::ControlArray<QLabel> LblTempActn;
    forms::Button* btnAbout = nullptr;
    forms::Button* btnOK = nullptr;
};

} // namespace zelvanta::detail
