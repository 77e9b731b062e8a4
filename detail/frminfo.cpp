/*
 * Builds the read-only Information window. Each conduit gets a name and two coloured cells: its
 * permanent action, and the action the next HotSync will use. It uses the same RosterForm row
 * overrides as the Advanced window but has nothing to edit, so clearRows does nothing and the tab
 * lists are empty. About opens the About window; OK hides this window and unloads it.
 */
#include "detail/frminfo.h"

#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"

#include <optional>

namespace zelvanta::detail
{

using namespace settings;

namespace
{

// The window is designed for one row, so any conduit past the first grows it.
constexpr int DesignedRows = 1;
// Used both for the window's designed rect and as the right limit of the rows.
constexpr int DesignedWidth = 5880;

// The text of an action; a code without one sets no text.
std::optional<QString> actionText(SyncAction action)
{
    switch (action) {
    case SyncAction::Synchronize:
        return FrmInfo::tr("Synchronize");
    case SyncAction::DesktopOverwritesHandheld:
        return FrmInfo::tr("PC overwrite handheld");
    case SyncAction::HandheldOverwritesDesktop:
        return FrmInfo::tr("Handheld overwrite PC");
    case SyncAction::DoNothing:
        return FrmInfo::tr("Don't synchronize");
    default:
        break;
    }
    // Codes outside the four leave the label's text as it was, which is empty from the build.
    return std::nullopt;
}

} // namespace

FrmInfo::FrmInfo(forms::Registry& windows, Library& library)
    : forms::RosterForm(windows, window::FrmInfo, {7680, 2025, DesignedWidth, 1290}, library)
{
    setWindowTitle(tr("Information"));
    setFont(forms::msSansSerif());
    buildControls();
    loadRows();
}

void FrmInfo::stackRow(int i)
{
    LblCndtName.stack(i);
    LblPermActn.stack(i);
    LblTempActn.stack(i);
}

void FrmInfo::clearRows()
{
    // Never reloaded: it only reads.
}

QList<QWidget*> FrmInfo::tabRow(int) const
{
    // Returns no row widgets, since nothing in a row is editable.
    return {};
}

QList<QWidget*> FrmInfo::tabAfterRows() const
{
    return {};
}

void FrmInfo::buildControls()
{
    auto label = [this](const char* name, const QString& text, forms::TwipsRect r) {
        return forms::makeLabel(this, name, text, r);
    };
    auto actionCell = [this](const char* name, forms::TwipsRect r) {
        QLabel* l = forms::makeLabel(rowsPane(), name, QString(), r);
        QPalette p = l->palette();
        const QColor cell = p.color(QPalette::HighlightedText);
        // The cell's background is painted in the palette's highlight-text colour.
        p.setColor(QPalette::Window, cell);
        // Under a dark theme the highlight-text colour is light, and so is the window text.
        p.setColor(QPalette::WindowText, forms::readableText(cell, p.color(QPalette::WindowText)));
        l->setPalette(p);
        l->setAutoFillBackground(true);
        return l;
    };
    auto button = [this](const char* name, const QString& caption, forms::TwipsRect r) {
        return forms::make<forms::Button>(this, name, r, caption);
    };

    Label2 = label("Label2", tr("Permanent"), {1920, 120, 1815, 255});
    Label3 = label("Label3", tr("Next Synchronization"), {3960, 120, 2055, 255});
    auto* name = forms::make<forms::ClickLabel>(rowsPane(), "LblCndtName_0", {480, 480, 1335, 255});
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblCndtName.reset(name);
    LblPermActn.reset(actionCell("LblPermActn_0", {1920, 480, 1815, 255}));
    LblTempActn.reset(actionCell("LblTempActn_0", {3840, 480, 1815, 255}));
    btnAbout = button("btnAbout", tr("&About..."), {3840, 840, 855, 375});
    btnOK = button("btnOK", tr("&OK"), {4800, 840, 855, 375});
    setCancelButton(btnOK);
    btnOK->setFocus(); // Enter closes the window, as Esc does

    connect(btnAbout, &QPushButton::clicked, this,
            [this] { guarded([this] { windows().show(window::FrmAbout); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // The window is hidden before it is unloaded, in the same order as the Advanced window's
        // cancel.
        hide();
        windows().unload(window::FrmInfo);
    });
}

void FrmInfo::presentRow(const ConduitRow& row)
{
    QLabel* perm = LblPermActn[row.index];
    QLabel* temp = LblTempActn[row.index];
    forms::ClickLabel* name = LblCndtName[row.index];
    name->setText(QString::fromStdString(row.displayName));
    // Each cell is set only when actionText knows the code.
    if (const auto text = actionText(row.permanentAction))
        perm->setText(*text);
    // Nothing pending: the next HotSync applies the permanent action, so show that.
    if (const auto text = actionText(storedForNextSync(row.permanentAction, row.nextSyncAction)))
        temp->setText(*text);

    // A screen reader reads the row as one conduit with its two actions.
    const QString shown = QString::fromStdString(row.displayName).trimmed();
    forms::nameRow({name}, row.displayName, row.fullName);
    // Gives the whole row as one name, for example "Memo: Permanent Synchronize, Next
    // Synchronization Don't synchronize".
    name->setAccessibleName(
        QStringLiteral("%1: %2 %3, %4 %5")
            .arg(shown, Label2->text(), perm->text(), Label3->text(), temp->text()));
    // Each cell names its conduit and column, for example "Memo, Permanent: Synchronize".
    perm->setAccessibleName(QStringLiteral("%1, %2: %3").arg(shown, Label2->text(), perm->text()));
    temp->setAccessibleName(QStringLiteral("%1, %2: %3").arg(shown, Label3->text(), temp->text()));
}

forms::RowsFit FrmInfo::rowsFit() const
{
    // Both buttons keep their distance from the window's outer bottom edge.
    forms::RowsFit f;
    // Two or more conduits grow the window; one keeps the designed size.
    f.grow = N > DesignedRows;
    f.rowsBottom = forms::designed(LblTempActn.last()).bottom();
    // With OK's designed height of 375 this is 1275 twips kept below the rows.
    f.below = forms::designed(btnOK).height + 900;
    f.anchored = {btnOK, btnAbout};
    f.rowsTop = forms::designed(LblCndtName[0]).top;
    // The rows may extend across the full designed width.
    f.rowsRight = DesignedWidth;
    return f;
}

} // namespace zelvanta::detail
