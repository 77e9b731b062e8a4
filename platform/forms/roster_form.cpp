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
    // Rows join the focus chain in the order they are made, all after the designed controls:
    // the designed row moves to just before row 1 and the controls after the rows behind the
    // last. Chaining every row anew would walk the whole chain once per row.
    const QList<QWidget*> first = tabRow(0);
    if (N > 1 && !first.isEmpty()) {
        QWidget* before = tabRow(1).front()->previousInFocusChain();
        while (before != this && !(before->focusPolicy() & Qt::TabFocus))
            before = before->previousInFocusChain();
        forms::setTabOrder(QList<QWidget*>{before} + first);
    }
    QList<QWidget*> order;
    const QList<QWidget*> lastRow = tabRow(std::max(N, 1) - 1);
    if (!lastRow.isEmpty())
        order << lastRow.back();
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
    } catch (const WritesPutBackError&) {
        // What is stored now, with the user's choices kept for another try.
        reloadRows();
        throw;
    }
}

std::int32_t RosterForm::addressRow(int i)
{
    return m_rows.address(m_lib, i);
}

} // namespace zelvanta::forms
