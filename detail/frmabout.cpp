#include "detail/frmabout.h"

#include "platform/forms/registry.h"
#include "platform/forms/taskbar.h"
#include "platform/forms/window_names.h"

#include <QApplication>
#include <QDesktopServices>
#include <QShowEvent>
#include <QUrl>
#include <QVersionNumber>

#include <cmath>

namespace zelvanta::detail
{

namespace
{

constexpr int HomePageLine = 5;
constexpr int FeedbackLine = 7;

QStringList instructions()
{
    return {
        FrmAbout::tr("   Instructions:"),
        FrmAbout::tr("   1. Check the conduits you want to synchronize."),
        FrmAbout::tr("   2. Press OK."),
        FrmAbout::tr("   3. Synchronize your handheld."),
        QString(),
        // The two links lie over the ends of these lines.
        FrmAbout::tr("   For detailed instructions, go to "),
        QString(),
        FrmAbout::tr("   Send feedback to the "),
    };
}

} // namespace

FrmAbout::FrmAbout(forms::Registry& windows)
    : forms::Form(windows, window::FrmAbout, {1815, 2100, 5730, 3555})
{
    // A fixed dialog that stays out of the task bar.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    setFont(forms::msSansSerif());
    buildControls();

    const QString title = QCoreApplication::applicationName();
    const QVersionNumber version =
        QVersionNumber::fromString(QCoreApplication::applicationVersion());
    setWindowTitle(tr("About %1").arg(title));
    lblVersion->setText(tr("Version %1.%2.%3")
                            .arg(version.majorVersion())
                            .arg(version.minorVersion())
                            .arg(version.microVersion()));
    lblTitle->setText(title);
    lblDescription->setText(instructions().join(QStringLiteral("\r\n")));
}

void FrmAbout::showEvent(QShowEvent* e)
{
    // Before the window is mapped: a dialog the program opens, not a window of its own.
    if (!e->spontaneous())
        forms::keepOutOfTaskBar(this);
    forms::Form::showEvent(e);
}

QUrl FrmAbout::homePage()
{
    return QUrl(QStringLiteral(ZELVANTA_HOME_PAGE));
}

QUrl FrmAbout::feedbackMail()
{
    return QUrl(QStringLiteral("mailto:") + QStringLiteral(ZELVANTA_FEEDBACK_ADDRESS));
}

void FrmAbout::buildControls()
{
    auto label = [this](const char* name, const QString& text, forms::TwipsRect r) {
        return forms::makeLabel(this, name, text, r);
    };
    auto link = [this](const char* name, const QString& text, forms::TwipsRect r) {
        auto* l = forms::make<forms::LinkLabel>(this, name, r);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setText(text);
        return l;
    };

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    forms::place(picIcon, {240, 240, 540, 540});
    picIcon->setPixmap(QApplication::windowIcon().pixmap(picIcon->size()));

    // The title and the description are designed black, the classic desktop's window text: they
    // take the theme's own, so that they stay readable under a dark one.
    lblTitle = label("lblTitle", QString(), {1050, 240, 885, 240});
    Label2 = label("Label2", tr("by the Zelvanta developers"), {1080, 480, 2895, 255});
    lblVersion = label("lblVersion", QString(), {1050, 780, 3885, 225});
    lblDescription = label("lblDescription", QString(), {930, 1125, 4005, 1650});
    lblDescription->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDescription->setIndent(0);

    // Made after the description, so they lie in front of it.
    Label1 = link("Label1", tr("Zelvanta Home Page"), {3240, 2130, 1605, 226});
    Label3 = link("Label3", tr("author e-mail"), {2640, 2520, 1605, 225});
    followLine(Label1, HomePageLine);
    followLine(Label3, FeedbackLine);

    cmdOK = new forms::Button(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    setCancelButton(cmdOK);
    forms::place(cmdOK, {4245, 3120, 1260, 345});
    cmdOK->setFocus();

    connect(Label1, &forms::ClickLabel::clicked, this,
            [] { QDesktopServices::openUrl(homePage()); });
    connect(Label3, &forms::ClickLabel::clicked, this,
            [] { QDesktopServices::openUrl(feedbackMail()); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { windows().unload(window::FrmAbout); });
}

void FrmAbout::followLine(QLabel* link, int line)
{
    // The designed places fit the designed font's widths; with any other font a link placed
    // there would cover the end of its line or leave a gap, so it starts where the line ends.
    // The lines above are measured as the label lays them out, not as a multiple of one line.
    const QFontMetrics fm(lblDescription->font());
    const QString above = instructions().mid(0, line).join(QStringLiteral("\r\n"));
    const int top = line == 0 ? 0
                              : fm.boundingRect(QRect(0, 0, 1 << 16, 1 << 16),
                                                Qt::AlignLeft | Qt::AlignTop, above)
                                    .height();
    const QPoint end = lblDescription->geometry().topLeft() +
                       lblDescription->contentsRect().topLeft() +
                       QPoint(fm.horizontalAdvance(instructions()[line]), top);
    forms::TwipsRect r = forms::designed(link);
    r.left = int(std::lround(end.x() * forms::twipsPerPixelX(this)));
    r.top = int(std::lround(end.y() * forms::twipsPerPixelY(this)));
    forms::place(link, r);
}

} // namespace zelvanta::detail
