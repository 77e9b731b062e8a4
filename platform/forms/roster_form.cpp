#include "platform/forms/roster_form.h"

#include "platform/forms/controls.h"

#include <unordered_map>

namespace zelvanta::forms
{

using namespace settings;

RosterForm::RosterForm(Registry& windows, const QString& name, const TwipsRect& client,
                       Library& library)
    : Form(windows, name, client), m_lib(LibraryObjects::create(library))
{
}

void RosterForm::showEmptyRow(bool empty)
{
    for (QWidget* w : tabRow(0))
        w->setEnabled(!empty);
}

QWidget* RosterForm::firstFocus() const
{
    const QList<QWidget*> first = N > 0 ? tabRow(0) : tabAfterRows();
    return first.isEmpty() ? nullptr : first.front();
}

QVariantList RosterForm::choice(int) const
{
    return {};
}

void RosterForm::setChoice(int, const QVariantList&) {}

std::vector<ConduitRow> RosterForm::loadRows()
{
    m_rows.clear();
    std::vector<ConduitRow> loaded;
    const RosterInfo info = LoadRoster(m_lib, {[this](int i) { stackRow(i); },
                                               [this, &loaded](const ConduitRow& row) {
                                                   m_rows.add(row);
                                                   loaded.push_back(row);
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
    rememberShown();
    return loaded;
}

void RosterForm::reloadRows()
{
    // Only what the user changed travels, by conduit; an invalid part stands for "as stored".
    std::unordered_map<std::int32_t, QVariantList> kept;
    for (int i = 0; i < N; ++i) {
        const QVariantList now = choice(i);
        const QVariantList& shown = m_shown[std::size_t(i)];
        if (now == shown)
            continue;
        QVariantList changed;
        for (qsizetype k = 0; k < now.size(); ++k)
            changed << (now[k] != shown.value(k) ? now[k] : QVariant());
        kept[m_rows.creatorAt(i)] = changed;
    }
    clearRows();
    loadRows();
    for (int i = 0; i < N; ++i) {
        const auto it = kept.find(m_rows.creatorAt(i));
        if (it == kept.end())
            continue;
        QVariantList c = choice(i);
        for (qsizetype k = 0; k < c.size() && k < it->second.size(); ++k) {
            if (it->second[k].isValid())
                c[k] = it->second[k];
        }
        setChoice(i, c);
    }
}

void RosterForm::rememberShown()
{
    m_shown.resize(std::size_t(N));
    for (int i = 0; i < N; ++i)
        rememberShown(i);
}

void RosterForm::rememberShown(int row)
{
    m_shown.at(std::size_t(row)) = choice(row);
}

bool RosterForm::changedByUser(int row) const
{
    return choice(row) != m_shown.at(std::size_t(row));
}

void RosterForm::dropChanges()
{
    for (int i = 0; i < N; ++i)
        setChoice(i, m_shown[std::size_t(i)]);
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

} // namespace zelvanta::forms
