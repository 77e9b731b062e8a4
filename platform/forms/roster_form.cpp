#include "platform/forms/roster_form.h"

#include "platform/forms/controls.h"

#include <unordered_map>

namespace zelvanta::forms
{

using namespace settings;

RosterForm::RosterForm(const QString& name, const TwipsRect& client, Library& library)
    : Form(name, client), m_lib(LibraryObjects::create(library))
{
}

void RosterForm::showEmptyRow(bool empty)
{
    for (QWidget* w : tabRow(0))
        w->setEnabled(!empty);
}

QVariant RosterForm::choice(int) const
{
    return {};
}

void RosterForm::setChoice(int, const QVariant&) {}

void RosterForm::loadRows()
{
    m_rows.clear();
    const RosterInfo info = LoadRoster(m_lib, {[this](int i) { stackRow(i); },
                                               [this](const ConduitRow& row) {
                                                   m_rows.add(row);
                                                   presentRow(row);
                                               }});
    N = info.count;
    showEmptyRow(N == 0);
    fitRows(rowsFit());
    QList<QWidget*> order;
    for (int i = 0; i < std::max(N, 1); ++i)
        order << tabRow(i);
    order << tabAfterRows();
    forms::setTabOrder(order);
}

void RosterForm::reloadRows()
{
    std::unordered_map<std::int32_t, QVariant> kept;
    for (int i = 0; i < N; ++i)
        kept[m_rows.creatorAt(i)] = choice(i);
    clearRows();
    loadRows();
    for (int i = 0; i < N; ++i) {
        const auto it = kept.find(m_rows.creatorAt(i));
        if (it != kept.end())
            setChoice(i, it->second);
    }
}

void RosterForm::writeChoices(const std::vector<RowChoice>& choices)
{
    try {
        WriteChoices(m_lib, m_rows, choices);
    } catch (RosterChangedError& e) {
        reloadRows();
        e.setReloaded();
        throw;
    }
}

std::int32_t RosterForm::addressRow(int i)
{
    return m_rows.address(m_lib, i);
}

} // namespace zelvanta::forms
