#include "platform/forms/controls.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace zelvanta::forms
{

void installFontSubstitutes()
{
    // Metric-compatible or close stand-ins first, then fonts that every desktop has.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Wine Tahoma"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("DejaVu Sans")});
}

namespace
{
QFont designedFont(const QString& family, bool bold)
{
    QFont f(family);
    f.setPointSizeF(8.25);
    f.setBold(bold);
#ifdef Q_OS_WIN
    // GDI smooths a face or not as the face's own table says. Where a stand-in draws instead of
    // the designed face (Wine without its own Tahoma and MS Sans Serif), Liberation Sans' table
    // keeps its regular face crisp up to 17 px but smooths its bold face from 11 px, into grey
    // stems as thin as the regular ones. Drawn crisp, as the designed faces are at this size,
    // the bold face is bold.
    if (bold && QFontInfo(f).family().compare(family, Qt::CaseInsensitive) != 0)
        f.setStyleStrategy(QFont::NoAntialias);
#endif
    return f;
}
} // namespace

QFont tahoma(bool bold)
{
    return designedFont(QStringLiteral("Tahoma"), bold);
}
QFont msSansSerif(bool bold)
{
    return designedFont(QStringLiteral("MS Sans Serif"), bold);
}

TickBox::TickBox(QWidget* parent) : QCheckBox(parent)
{
    setTristate(true);
}

CheckState TickBox::state() const
{
    switch (checkState()) {
    case Qt::Checked:
        return CheckState::Checked;
    case Qt::PartiallyChecked:
        return CheckState::Grayed;
    case Qt::Unchecked:
        break;
    }
    return CheckState::Unchecked;
}

void TickBox::setState(CheckState s)
{
    setCheckState(s == CheckState::Checked  ? Qt::Checked
                  : s == CheckState::Grayed ? Qt::PartiallyChecked
                                            : Qt::Unchecked);
}

void TickBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ClickLabel::mousePressEvent(QMouseEvent* e)
{
    m_pressed = e->button() == Qt::LeftButton;
    QLabel::mousePressEvent(e);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->pos());
    m_pressed = false;
    QLabel::mouseReleaseEvent(e);
    if (click)
        reportClick();
}

void ClickLabel::reportClick()
{
    if (m_onClick)
        m_onClick();
    Q_EMIT clicked();
}

QString ClickLabel::shownText() const
{
    const QFontMetrics fm(font());
    const int room = contentsRect().width() - 2 * std::max(indent(), 0) - 2 * margin();
    if (fm.horizontalAdvance(text()) <= room)
        return text();
    QString start = text();
    while (start.endsWith(QLatin1Char(' ')))
        start.chop(1);
    return fm.elidedText(start, Qt::ElideRight, room);
}

void ClickLabel::paintEvent(QPaintEvent* e)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(e);
        return;
    }
    // QLabel would lay the whole text out and cut it at its edges. The cut text starts at the
    // left edge, so its start lines up with the column's; a centred column keeps it centred.
    QPainter p(this);
    drawFrame(&p);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment across = alignment() & Qt::AlignHCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    const Qt::Alignment align = (alignment() & Qt::AlignVertical_Mask) | across;
    style()->drawItemText(&p, r, int(align), palette(), isEnabled(), shown, foregroundRole());
}

namespace
{

double luminance(const QColor& c)
{
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor readableText(const QColor& background, const QColor& preferred)
{
    // 4.5:1 is what body text needs to be read comfortably.
    if (contrast(background, preferred) >= 4.5)
        return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrast(background, black) >= contrast(background, white) ? black : white;
}

LinkLabel::LinkLabel(QWidget* parent) : ClickLabel(parent)
{
    QFont f = msSansSerif();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::keyPressEvent(QKeyEvent* e)
{
    const bool plain = e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier;
    if (plain &&
        (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        reportClick();
        return;
    }
    ClickLabel::keyPressEvent(e);
}

void LinkLabel::paintEvent(QPaintEvent* e)
{
    ClickLabel::paintEvent(e);
    if (!hasFocus())
        return;
    QPainter p(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect();
    // Around the text only: the label is wider than its link.
    option.rect.setWidth(
        std::min(option.rect.width(), fontMetrics().horizontalAdvance(shownText()) + 2));
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}

Button::Button(const QString& caption, QWidget* parent) : QPushButton(parent)
{
    // As in a dialog: the focused button takes Enter, the default one only when no other
    // button has the focus.
    setAutoDefault(true);
    setCaption(caption);
}

void Button::setCaption(const QString& caption)
{
    m_caption = caption;
    QString plain = caption;
    setAccessibleName(plain.remove(QLatin1Char('&')));
    wrap();
}

void Button::resizeEvent(QResizeEvent* e)
{
    QPushButton::resizeEvent(e);
    wrap();
}

void Button::changeEvent(QEvent* e)
{
    QPushButton::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        wrap();
}

void Button::wrap()
{
    // Two lines only where the button is tall enough for them and one line does not fit.
    QString shown = m_caption;
    QString plain = m_caption;
    plain.remove(QLatin1Char('&'));
    const int room = width() - 8;
    // Before the button is placed its size means nothing. A caption without a space has nowhere
    // to break, and asking for no metrics spares loading the font until it is drawn.
    const bool placed = testAttribute(Qt::WA_Resized);
    const bool breakable = shown.contains(QLatin1Char(' '));
    const QFontMetrics fm(font());
    if (placed && breakable && height() >= 2 * fm.height() + 4 &&
        fm.horizontalAdvance(plain) > room) {
        // Break at the space that leaves the longer line shortest.
        int best = -1;
        int bestWidth = INT_MAX;
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i] != QLatin1Char(' '))
                continue;
            QString a = shown.left(i), b = shown.mid(i + 1);
            a.remove(QLatin1Char('&'));
            b.remove(QLatin1Char('&'));
            const int w = std::max(fm.horizontalAdvance(a), fm.horizontalAdvance(b));
            if (w < bestWidth) {
                bestWidth = w;
                best = i;
            }
        }
        if (best >= 0)
            shown[best] = QLatin1Char('\n');
    }
    if (text() != shown)
        setText(shown);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const TwipsRect& r)
{
    auto* label = make<QLabel>(parent, name, r);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(text);
    return label;
}

void nameRow(std::initializer_list<QWidget*> controls, const std::string& shownName,
             const std::string& fullName)
{
    const QString shown = QString::fromStdString(shownName).trimmed();
    const QString full = QString::fromStdString(fullName);
    // Escaped, so that a name is never read as markup; no name, no tip.
    const QString tip =
        full.isEmpty()
            ? QString()
            : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(full.toHtmlEscaped());
    for (QWidget* control : controls) {
        control->setAccessibleName(shown);
        control->setAccessibleDescription(full);
        control->setToolTip(tip);
    }
}

void setTabOrder(const QList<QWidget*>& order)
{
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void copyLook(const QWidget* from, QWidget* to)
{
    // What element 0 only inherits, the new element inherits from the same window too. Set
    // all the same, a font makes a drop-down list build its pop-up list at once, which for
    // thousands of rows cost more than the rows themselves.
    if (from->testAttribute(Qt::WA_SetFont))
        to->setFont(from->font());
    if (from->testAttribute(Qt::WA_SetPalette))
        to->setPalette(from->palette());
    to->setAutoFillBackground(from->autoFillBackground());
    if (from->testAttribute(Qt::WA_SetCursor))
        to->setCursor(from->cursor());
    to->setFocusPolicy(from->focusPolicy());
    if (const auto* l = qobject_cast<const QLabel*>(from)) {
        auto* t = qobject_cast<QLabel*>(to);
        t->setAlignment(l->alignment());
        t->setTextFormat(l->textFormat());
        t->setFrameStyle(l->frameStyle());
        t->setWordWrap(l->wordWrap());
    }
}

} // namespace zelvanta::forms
