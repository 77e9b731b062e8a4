// The skeleton of a window that lists one row per conduit: the load, a reload that keeps the
// user's choices, the fit, the designed row that stands empty without conduits, and the
// all-or-nothing write of an OK. A window builds its controls and presents a row; the rest is
// here, once.
#pragma once

#include "platform/forms/form.h"
#include "settings/choices.h"
#include "settings/roster.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <vector>

namespace zelvanta::forms
{

class RosterForm : public Form
{
    Q_OBJECT
public:
    RosterForm(Registry& windows, const QString& name, const TwipsRect& client,
               settings::Library& library);

    // The first row's first control; without rows, the first control after them.
    QWidget* firstFocus() const override;

protected:
    // The window's steps of a load: make row i's controls (i >= 1), then show a row.
    virtual void stackRow(int i) = 0;
    virtual void presentRow(const settings::ConduitRow& row) = 0;
    // Back to the designed single row, its element 0 emptied.
    virtual void clearRows() = 0;
    virtual RowsFit rowsFit() const = 0;
    // The controls of row i that take the keyboard, in tab order, and those after the rows.
    virtual QList<QWidget*> tabRow(int i) const = 0;
    virtual QList<QWidget*> tabAfterRows() const = 0;
    // Without conduits the designed row stands for none: its controls are switched off.
    virtual void showEmptyRow(bool empty);
    // What a row shows, part by part (a tick; a list's entry and a box): compared with what the
    // store showed, and kept by conduit across a reload.
    virtual QVariantList choice(int row) const;
    virtual void setChoice(int row, const QVariantList& choice);

    // Runs the roster load with the window's own library objects, then fits the window. Returns
    // the rows as loaded.
    std::vector<settings::ConduitRow> loadRows();
    // Loads afresh: a part of a row that the user changed stays with its conduit, never with its
    // place; every other part shows what is stored now.
    void reloadRows();
    // What rows show now counts as what the store said (after a load, a refresh or a save).
    void rememberShown();
    void rememberShown(int row);
    // The user changed the row since the store was last shown in it.
    bool changedByUser(int row) const;
    // Cancel: every row back to what the store last showed in it.
    void dropChanges();
    // OK's write: every row checked first, then all of it or none. When the conduits changed
    // meanwhile, nothing is written, the rows are reloaded with the user's choices kept, and the
    // failure says so.
    void writeChoices(const std::vector<settings::RowChoice>& choices);

    settings::LibraryObjects& lib() { return m_lib; } // UserManager1, UserData1, ...
    const settings::RowConduits& rows() const { return m_rows; }

    int N = 0; // the conduits listed at the last load

private:
    settings::LibraryObjects m_lib;
    settings::RowConduits m_rows;
    std::vector<QVariantList> m_shown;
};

} // namespace zelvanta::forms
