#include "detail/frmadv.h"

#include "detail/detail.h"
#include "platform/forms/errors.h"
#include "platform/forms/registry.h"
#include "settings/hotsync.h"

#include <QAccessible>
#include <QCoreApplication>

#include <map>

namespace zelvanta::detail
{

using namespace settings;

namespace
{

constexpr int DesignedRows = 11;
constexpr int ActionsLeft = 5400;

QStringList actionEntries()
{
    // In the order of the action codes: an entry's index is the code it stands for.
    return {FrmAdv::tr("Synchronize"), FrmAdv::tr("Desktop overwrites Handheld"),
            FrmAdv::tr("Handheld overwrites Desktop"), FrmAdv::tr("Do nothing")};
}

// The list entry of a stored action; a code the list has no entry for selects nothing.
int entryOf(SyncAction action)
{
    return isWritable(action) ? code(action) : -1;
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

QString warning(const QString& side)
{
    return FrmAdv::tr("Warning!\nAll the data on your %1 will be overwritten!!").arg(side);
}

} // namespace

FrmAdv::FrmAdv(Library& library)
    : forms::Form(QStringLiteral("FrmAdv"), {705, 2025, 6840, 5970}),
      m_lib(LibraryObjects::create(library))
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
    Label3 = panel("Label3", tr("Advanced"), {5400, 2400, 1215, 1575});
    QPalette red = Label3->palette();
    red.setColor(QPalette::Window, Qt::red);
    Label3->setPalette(red);
    Label3->setAutoFillBackground(true);

    auto* name = forms::make<forms::ClickLabel>(rowsPane(), "Label1_0", {360, 645, 1335, 315});
    name->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label1.reset(name);

    auto* combo = new QComboBox(rowsPane());
    combo->setObjectName(QStringLiteral("Combo1_0"));
    combo->setEditable(false);
    combo->addItems(actionEntries());
    combo->setCurrentIndex(-1);
    forms::place(combo, {1920, 600, 2655, 315});
    Combo1.reset(combo);

    auto* check = new QCheckBox(rowsPane());
    check->setObjectName(QStringLiteral("Check1_0"));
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
    BtnOK->setDefault(true);
    setCancelButton(BtnCancel);

    Label4 = panel("Label4", QString(), {120, 4920, 2775, 735});
    Label4->setFont(forms::tahoma(true));
    QPalette warn = Label4->palette();
    warn.setColor(QPalette::WindowText, Qt::red);
    Label4->setPalette(warn);

    connect(BtnInfo, &QPushButton::clicked, this, [this] { run([] { forms::show("FrmInfo"); }); });
    connect(BtnSync, &QPushButton::clicked, this,
            [this] { selectAll(SyncAction::Synchronize, QString()); });
    connect(BtnNoth, &QPushButton::clicked, this,
            [this] { selectAll(SyncAction::DoNothing, QString()); });
    connect(btnRstrHH, &QPushButton::clicked, this,
            [this] { selectAll(SyncAction::DesktopOverwritesHandheld, warning(tr("HANDHELD"))); });
    connect(BtnRstrPC, &QPushButton::clicked, this,
            [this] { selectAll(SyncAction::HandheldOverwritesDesktop, warning(tr("DESKTOP"))); });
    connect(BtnAll, &QPushButton::clicked, this, [this] { allDefault(); });
    connect(BtnSimple, &QPushButton::clicked, this, [this] { run([this] { simple(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { run([this] { cancel(); }); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { run([this] { ok(); }); });
}

void FrmAdv::loadRows()
{
    m_rows.clear();
    const RosterInfo info = LoadRoster(m_lib, {[this](int i) {
                                                   Label1.stack(i);
                                                   Combo1.stack(i)->addItems(actionEntries());
                                                   Check1.stack(i);
                                               },
                                               [this](const ConduitRow& row) { presentRow(row); }});
    N = info.count;
    // Without conduits the designed row stands for none.
    Combo1[0]->setEnabled(N > 0);
    Check1[0]->setEnabled(N > 0);
    fit();
    QList<QWidget*> order;
    for (int i = 0; i < Combo1.size(); ++i)
        order << Combo1[i] << Check1[i];
    order << BtnOK << BtnInfo << BtnSync << BtnNoth << btnRstrHH << BtnRstrPC << BtnAll << BtnSimple
          << BtnCancel;
    forms::setTabOrder(order);
}

void FrmAdv::presentRow(const ConduitRow& row)
{
    Label1[row.index]->setText(QString::fromStdString(row.displayName));
    forms::nameRow(Label1[row.index], row.displayName, row.fullName);
    forms::nameRow(Combo1[row.index], row.displayName, row.fullName);
    Check1[row.index]->setAccessibleName(
        tr("%1: Set as Default").arg(QString::fromStdString(row.displayName).trimmed()));
    m_rows.add(row);

    // A conduit with nothing stored starts on "Synchronize"; a pending action wins.
    int entry = row.permanentAction == SyncAction::NotSet ? 0 : entryOf(row.permanentAction);
    if (row.nextSyncAction != SyncAction::NotSet)
        entry = entryOf(row.nextSyncAction);
    Combo1[row.index]->setCurrentIndex(entry);
}

void FrmAdv::fit()
{
    // OK and the warning keep their distance from the window's outer bottom edge.
    forms::RowsFit f;
    f.grow = N > DesignedRows;
    f.rowsBottom = forms::designed(Label1.last()).bottom();
    f.below = forms::designed(BtnOK).height + 900;
    f.anchored = {BtnOK, Label4};
    f.rowsTop = forms::designed(Combo1[0]).top;
    f.rowsRight = ActionsLeft;
    fitRows(f);
}

void FrmAdv::selectAll(SyncAction action, const QString& warningText)
{
    for (int i = 0; i < N; ++i)
        Combo1[i]->setCurrentIndex(code(action));
    Label4->setText(warningText);
    if (!warningText.isEmpty()) {
        // Said aloud by a screen reader as it appears.
        QAccessibleEvent alert(Label4, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void FrmAdv::allDefault()
{
    const bool tick = BtnAll->caption() == allDefaultCaption();
    for (int i = 0; i < N; ++i)
        Check1[i]->setChecked(tick);
    BtnAll->setCaption(tick ? nothingDefaultCaption() : allDefaultCaption());
}

void FrmAdv::ok()
{
    try {
        // All or nothing: every row must still show its conduit before any is written.
        m_rows.verify(m_lib);
    } catch (RosterChangedError& e) {
        reloadRows();
        e.setReloaded();
        throw;
    }
    for (int i = 0; i < N; ++i) {
        std::int32_t creatorId = m_rows.address(m_lib, i);
        const int entry = Combo1[i]->currentIndex();
        if (entry < 0)
            continue; // nothing chosen: the stored actions stay as they are
        const auto action = static_cast<SyncAction>(entry);
        if (Check1[i]->isChecked())
            WritePermanent(*m_lib.userData, creatorId, action);
        WriteNextSync(*m_lib.userData, creatorId, action);
    }
    cancel();
}

void FrmAdv::reloadRows()
{
    // The user's choices stay with their conduits.
    struct Choice {
        int entry;
        bool asDefault;
    };
    std::map<std::int32_t, Choice> choices;
    for (int i = 0; i < N; ++i)
        choices[m_rows.creatorAt(i)] = {Combo1[i]->currentIndex(), Check1[i]->isChecked()};
    Label1.truncate();
    Combo1.truncate();
    Check1.truncate();
    Label1[0]->clear();
    forms::nameRow(Label1[0], {}, {});
    Combo1[0]->setCurrentIndex(-1);
    Check1[0]->setChecked(false);
    loadRows();
    for (int i = 0; i < N; ++i) {
        const auto it = choices.find(m_rows.creatorAt(i));
        if (it != choices.end()) {
            Combo1[i]->setCurrentIndex(it->second.entry);
            Check1[i]->setChecked(it->second.asDefault);
        }
    }
}

// Also how a saved OK ends: the detail windows go, with whatever they still showed.
void FrmAdv::cancel()
{
    hide();
    unloadDetailWindows();
}

void FrmAdv::simple()
{
    hide();
    forms::show(QStringLiteral("Simple"));
    forms::unload(QStringLiteral("FrmAdv"));
}

void FrmAdv::run(const std::function<void()>& handler)
{
    forms::guarded(isVisible() ? this : nullptr, handler);
}

} // namespace zelvanta::detail
