/*
 * Builds the Advanced window. Each conduit gets a row with a name label, a list of the four
 * writable actions and a "set as default" box, beside a column of buttons that set every row at
 * once. The RosterForm overrides supply the rows: stackRow adds controls for a further row,
 * presentRow fills one row from a ConduitRow, clearRows truncates the arrays and blanks the first
 * row, and rowsFit tells how the window grows. OK turns each row into a RowChoice, passes them all
 * to writeChoices, and then closes the whole Detail group.
 */
#include "detail/frmadv.h"

#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "settings/hotsync.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QStandardItemModel>

#include <optional>

namespace zelvanta::detail
{

using namespace settings;

namespace
{

// The designed window holds this many rows; rowsFit grows it only past that. For example, 12
// conduits grow it and 11 do not.
constexpr int DesignedRows = 11;
// Left edge in twips of the actions panel (lblActions is placed at 5400); the rows must end before
// it.
constexpr int ActionsLeft = 5400;

QString caption(SyncAction action)
{
    switch (action) {
    case SyncAction::Synchronize:
        return FrmAdv::tr("Synchronize");
    case SyncAction::DesktopOverwritesHandheld:
        return FrmAdv::tr("Desktop overwrites Handheld");
    case SyncAction::HandheldOverwritesDesktop:
        return FrmAdv::tr("Handheld overwrites Desktop");
    case SyncAction::DoNothing:
        return FrmAdv::tr("Do nothing");
    default:
        break;
    }
    // Any code outside the four gets an empty caption.
    return {};
}

// The four entries, each carrying the action it stands for; one list for every row.
QStandardItemModel* makeEntries(QObject* parent)
{
    // Parented to the form, so it lives as long as the window. Every row's list shares this one
    // model.
    auto* entries = new QStandardItemModel(parent);
    for (SyncAction action : WritableActions) {
        auto* item = new QStandardItem(caption(action));
        // The numeric code goes in UserRole so that select() can find the entry with findData and
        // selected() can read it back.
        item->setData(code(action), Qt::UserRole);
        entries->appendRow(item);
    }
    return entries;
}

void select(QComboBox* combo, SyncAction action)
{
    // A code the list has no entry for selects nothing.
    combo->setCurrentIndex(combo->findData(code(action)));
}

std::optional<SyncAction> selected(const QComboBox* combo)
{
    // An index of -1 means no entry is chosen; returning empty makes ok() leave that conduit's
    // stored actions alone.
    if (combo->currentIndex() < 0)
        return std::nullopt;
    // Every entry was built from WritableActions, so the stored code converts back to one of them.
    return SyncAction(combo->currentData().toInt());
}

// Captions in the language of the run, so that the button's toggle compares like with like.
QString allDefaultCaption()
{
    return FrmAdv::tr("&All Default");
}
QString nothingDefaultCaption()
{
    return FrmAdv::tr("&Nothing Default");
}

// %1 is the translated side name, for example HANDHELD.
QString warning(const QString& side)
{
    return FrmAdv::tr("Warning!\nAll the data on your %1 will be overwritten!!").arg(side);
}

} // namespace

FrmAdv::FrmAdv(forms::Registry& windows, Library& library)
    : forms::RosterForm(windows, window::FrmAdv, {705, 2025, 6840, 5970}, library)
{
    setWindowTitle(tr("Zelvanta - Advanced"));
    setFont(forms::tahoma());
    buildControls();
    loadRows();
}

void FrmAdv::buildControls()
{
    auto label = [this](const char* name, const QString& text, forms::TwipsRect r) {
        QLabel* l = forms::makeLabel(this, name, text, r);
        // Word wrap keeps longer text inside the designed box.
        l->setWordWrap(true);
        return l;
    };
    auto panel = [&label](const char* name, const QString& text, forms::TwipsRect r) {
        QLabel* l = label(name, text, r);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return l;
    };
    auto button = [this](const char* name, const QString& caption, int left, int top) {
        return forms::make<forms::Button>(this, name, {left, top, 975, 495}, caption);
    };

    // Created back to front: the red panel lies over the actions panel, the buttons over both.
    lblActions = panel("lblActions", tr("Actions"), {5400, 960, 1215, 3015});
    // The red panel covers the lower part of lblActions: both end at 3975 twips (960 + 3015 and
    // 2400 + 1575).
    Label3 = panel("Label3", tr("Advanced"), {5400, 2400, 1215, 1575});
    QPalette red = Label3->palette();
    red.setColor(QPalette::Window, Qt::red);
    Label3->setPalette(red);
    // Without autofill the palette's Window colour is not painted, so the red would not show.
    Label3->setAutoFillBackground(true);

    // The row-0 controls go in rowsPane with a _0 suffix; reset makes each one the first element
    // of its ControlArray, which stackRow extends.
    auto* name = forms::make<forms::ClickLabel>(rowsPane(), "Label1_0", {360, 645, 1335, 315});
    name->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label1.reset(name);

    auto* combo = new QComboBox(rowsPane());
    combo->setObjectName(QStringLiteral("Combo1_0"));
    combo->setEditable(false);
    m_entries = makeEntries(this);
    combo->setModel(m_entries);
    // The list starts with no selection until presentRow selects the stored action.
    combo->setCurrentIndex(-1);
    forms::place(combo, {1920, 600, 2655, 315});
    Combo1.reset(combo);

    auto* check = new QCheckBox(rowsPane());
    check->setObjectName(QStringLiteral("Check1_0"));
    // The box has no text of its own; Label2 heads the column visually, so the name is given for
    // screen readers.
    check->setAccessibleName(tr("Set as Default"));
    forms::place(check, {4800, 600, 375, 315});
    Check1.reset(check);

    Label2 = label("Label2", tr("Set as Default"), {4680, 120, 735, 375});

    BtnInfo = button("BtnInfo", tr("&Info"), 5520, 240);
    BtnSync = button("BtnSync", tr("&Sync all"), 5520, 1200);
    BtnNoth = button("BtnNoth", tr("Do &Nothing"), 5520, 1800);
    btnRstrHH = button("btnRstrHH", tr("Overwrite &Handheld"), 5520, 2640);
    BtnRstrPC = button("BtnRstrPC", tr("Overwrite &Desktop"), 5520, 3360);
    BtnAll = button("BtnAll", allDefaultCaption(), 5520, 4080);
    BtnSimple = button("BtnSimple", tr("Simple"), 5520, 4800);
    BtnCancel = button("BtnCancel", tr("&Cancel"), 5520, 5400);
    BtnOK = button("BtnOK", tr("&Ok"), 3000, 5400);
    BtnOK->setFont(forms::tahoma(true));
    // OK is the default button, so Enter triggers it.
    BtnOK->setDefault(true);
    setCancelButton(BtnCancel);

    // Starts empty; selectAll fills it for the two overwrite buttons and clears it for the others.
    Label4 = panel("Label4", QString(), {120, 4920, 2775, 735});
    Label4->setFont(forms::tahoma(true));
    QPalette warn = Label4->palette();
    warn.setColor(QPalette::WindowText, Qt::red);
    Label4->setPalette(warn);

    connect(BtnInfo, &QPushButton::clicked, this,
            [this] { guarded([this] { windows().show(window::FrmInfo); }); });
    connect(BtnSync, &QPushButton::clicked, this,
            [this] { selectAll(SyncAction::Synchronize, QString()); });
    connect(BtnNoth, &QPushButton::clicked, this,
            [this] { selectAll(SyncAction::DoNothing, QString()); });
    connect(btnRstrHH, &QPushButton::clicked, this,
            [this] { selectAll(SyncAction::DesktopOverwritesHandheld, warning(tr("HANDHELD"))); });
    connect(BtnRstrPC, &QPushButton::clicked, this,
            [this] { selectAll(SyncAction::HandheldOverwritesDesktop, warning(tr("DESKTOP"))); });
    connect(BtnAll, &QPushButton::clicked, this, [this] { allDefault(); });
    connect(BtnSimple, &QPushButton::clicked, this, [this] { guarded([this] { simple(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { guarded([this] { cancel(); }); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { guarded([this] { ok(); }); });
}

void FrmAdv::stackRow(int i)
{
    Label1.stack(i);
    // Each new row's list is pointed at the shared m_entries, so every row offers the same four
    // entries.
    Combo1.stack(i)->setModel(m_entries);
    Check1.stack(i);
}

void FrmAdv::presentRow(const ConduitRow& row)
{
    Label1[row.index]->setText(QString::fromStdString(row.displayName));
    forms::nameRow({Label1[row.index], Combo1[row.index]}, row.displayName, row.fullName);
    // trimmed() drops padding around the display name, so "  Memo " reads as "Memo: Set as
    // Default".
    Check1[row.index]->setAccessibleName(
        tr("%1: Set as Default").arg(QString::fromStdString(row.displayName).trimmed()));
    // What the next HotSync will do, with nothing stored meaning the default.
    select(Combo1[row.index], appliesNext(row.permanentAction, row.nextSyncAction));
}

void FrmAdv::clearRows()
{
    // Cuts back to the designed first row, then blanks it so that no earlier conduit's text or
    // choice is left in it.
    Label1.truncate();
    Combo1.truncate();
    Check1.truncate();
    Label1[0]->clear();
    forms::nameRow({Label1[0]}, {}, {});
    Combo1[0]->setCurrentIndex(-1);
    Check1[0]->setChecked(false);
}

forms::RowsFit FrmAdv::rowsFit() const
{
    // OK and the warning keep their distance from the window's outer bottom edge.
    forms::RowsFit f;
    // Only more rows than designed grow the window; 11 or fewer keep the designed size.
    f.grow = N > DesignedRows;
    f.rowsBottom = forms::designed(Label1.last()).bottom();
    // With OK's designed height of 495 this is 1395 twips kept below the rows.
    f.below = forms::designed(BtnOK).height + 900;
    f.anchored = {BtnOK, Label4};
    f.rowsTop = forms::designed(Combo1[0]).top;
    // The rows stay left of the actions column at 5400 twips.
    f.rowsRight = ActionsLeft;
    return f;
}

QList<QWidget*> FrmAdv::tabRow(int i) const
{
    // The name label takes no tab stop; Tab moves through each row's list and box.
    return {Combo1[i], Check1[i]};
}

QList<QWidget*> FrmAdv::tabAfterRows() const
{
    return {BtnOK, BtnInfo, BtnSync, BtnNoth, btnRstrHH, BtnRstrPC, BtnAll, BtnSimple, BtnCancel};
}

QVariantList FrmAdv::choice(int row) const
{
    // Stored as [index, checked]. setChoice reads them back in that order, and value() gives 0 or
    // false for a missing element.
    return {Combo1[row]->currentIndex(), Check1[row]->isChecked()};
}

void FrmAdv::setChoice(int row, const QVariantList& choice)
{
    // The row is restored by list index, not by code, so m_entries must not change between
    // choice() and setChoice().
    Combo1[row]->setCurrentIndex(choice.value(0).toInt());
    Check1[row]->setChecked(choice.value(1).toBool());
}

void FrmAdv::selectAll(SyncAction action, const QString& warningText)
{
    for (int i = 0; i < N; ++i)
        select(Combo1[i], action);
    Label4->setText(warningText);
    // Only a non-empty warning is announced; the other buttons clear the text silently.
    if (!warningText.isEmpty()) {
        // Said aloud by a screen reader as it appears.
        QAccessibleEvent alert(Label4, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void FrmAdv::allDefault()
{
    // The caption doubles as state. While it reads "All Default", a click ticks every box and the
    // caption flips to "Nothing Default"; the next click unticks them all.
    const bool tick = BtnAll->caption() == allDefaultCaption();
    for (int i = 0; i < N; ++i)
        Check1[i]->setChecked(tick);
    BtnAll->setCaption(tick ? nothingDefaultCaption() : allDefaultCaption());
}

void FrmAdv::ok()
{
    std::vector<RowChoice> choices;
    choices.reserve(std::size_t(N));
    for (int i = 0; i < N; ++i) {
        // Nothing chosen: the stored actions stay as they are.
        const std::optional<SyncAction> action = selected(Combo1[i]);
        // The second field gets the action only when the box is ticked; the third always gets it.
        choices.push_back({i, Check1[i]->isChecked() ? action : std::nullopt, action});
    }
    // If writeChoices throws, cancel is not reached and the window stays open.
    writeChoices(choices);
    cancel();
}

// Also how a saved OK ends: the detail windows go, with whatever they still showed.
void FrmAdv::cancel()
{
    hide();
    // This window was registered in the Detail group, so it is unloaded along with the others.
    windows().unloadGroup(forms::WindowGroup::Detail);
}

void FrmAdv::simple()
{
    hide();
    windows().show(window::Simple);
    // The unload comes last, after Simple is shown, and nothing of this object is used after it.
    windows().unload(window::FrmAdv);
}

} // namespace zelvanta::detail
