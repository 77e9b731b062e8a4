// The Advanced window: one of the four actions per conduit, and which choices become permanent.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/roster_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

class QStandardItemModel;

namespace zelvanta::detail
{

class FrmAdv : public forms::RosterForm
{
    Q_OBJECT
public:
    // Runs the load: reads the roster with the window's own library objects and fits the window.
    FrmAdv(forms::Registry& windows, settings::Library& library);

protected:
    void stackRow(int i) override;
    void presentRow(const settings::ConduitRow& row) override;
    void clearRows() override;
    forms::RowsFit rowsFit() const override;
    QList<QWidget*> tabRow(int i) const override;
    QList<QWidget*> tabAfterRows() const override;
    QVariantList choice(int row) const override;
    void setChoice(int row, const QVariantList& choice) override;

private:
    void buildControls();
    void selectAll(settings::SyncAction action, const QString& warning);
    void allDefault();
    void ok();
    void cancel();
    void simple();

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
    // What every row's list offers.
    QStandardItemModel* m_entries = nullptr;
};

} // namespace zelvanta::detail
