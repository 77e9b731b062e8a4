// Controls that behave as the window designs expect.
#pragma once

#include "platform/forms/rows.h"
#include "platform/forms/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zelvanta::forms
{

enum class CheckState { Unchecked = 0, Checked = 1, Grayed = 2 };

// The designed fonts by name; where the desktop lacks one, the closest font stands in.
QFont tahoma(bool bold = false);
QFont msSansSerif(bool bold = false);
void installFontSubstitutes();

// A tick box with a grayed state that only the program sets: a user click toggles between
// ticked and clear, and ticks a grayed box.
class TickBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit TickBox(QWidget* parent = nullptr);
    CheckState state() const;
    void setState(CheckState s);

protected:
    void nextCheckState() override;
};

// A label that shows its text as plain text and reports clicks. A text too wide for it shows
// its start, cut at the end with an ellipsis, from the left edge, or centred in a centred label.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);
    // What the label shows of its text.
    QString shownText() const;
    // Called on a click before `clicked` is emitted. For rows: a connection would give each row's
    // label a table of every signal it has.
    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void reportClick();

private:
    bool m_pressed = false;
    std::function<void()> m_onClick;
};

// A clickable label drawn as a link: navy, underlined, hand pointer. Reached by Tab, it shows
// the focus, and Enter or Space opens it.
class LinkLabel : public ClickLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// A push button whose caption wraps onto two lines when the button is two lines tall. Enter
// presses it while it has the focus.
class Button : public QPushButton
{
    Q_OBJECT
public:
    explicit Button(const QString& caption, QWidget* parent = nullptr);
    // The caption as designed, without any line break added for wrapping.
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void wrap();
    QString m_caption;
};

// A designed control: named as designed and placed in twips.
template <class T, class... Args>
T* make(QWidget* parent, const char* name, const TwipsRect& r, Args&&... args)
{
    auto* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(QLatin1String(name));
    place(control, r);
    return control;
}

// A designed label: plain text, aligned to the top left.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const TwipsRect& r);

// A row's name controls: the shown name (15 characters, trailing spaces dropped) as their
// accessible name, the conduit's full name as their tool tip and accessible description. Empty
// names clear them. The controls of one row share the texts, made once.
void nameRow(std::initializer_list<QWidget*> controls, const std::string& shownName,
             const std::string& fullName);

// Sets the keyboard order to the order given (rows are made after the buttons, so the
// creation order would put them last).
void setTabOrder(const QList<QWidget*>& order);

// Copies what a new row element takes over from element 0: size, font, colours, alignment.
void copyLook(const QWidget* from, QWidget* to);

// The colour to write on `background`: `preferred` where it reads well there, otherwise black or
// white, whichever stands out more (a dark theme's light text on a designed light cell).
QColor readableText(const QColor& background, const QColor& preferred);

// A row array: element 0 comes from the design, element i is stacked below element i-1.
template <class T> class ControlArray
{
public:
    ControlArray() = default;
    explicit ControlArray(T* element0) { m_items.push_back(element0); }

    void reset(T* element0)
    {
        m_items.clear();
        m_items.push_back(element0);
    }
    // Back to element 0 alone: the stacked elements are destroyed.
    void truncate()
    {
        for (std::size_t i = m_items.size() - 1; i >= 1; --i)
            delete m_items[i];
        // Element 0 stays; erase, unlike resize, never makes one.
        m_items.erase(m_items.begin() + 1, m_items.end());
        rowsDropped(m_items.front()->parentWidget());
    }
    T* operator[](int i) const { return m_items.at(std::size_t(i)); }
    T* last() const { return m_items.back(); }
    int size() const { return int(m_items.size()); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // StackRow: a new element i of element 0's kind and look, 100 twips below element i-1.
    T* stack(int i, const std::function<T*(QWidget* parent)>& make = nullptr)
    {
        Q_ASSERT(i == size());
        T* first = m_items.front();
        T* above = m_items.back();
        QWidget* parent = rowParent(first->parentWidget(), i);
        T* item = make ? make(parent) : new T(parent);
        copyLook(first, item);
        const TwipsRect f = designed(first);
        const TwipsRect a = designed(above);
        QString base = first->objectName();
        base.chop(2); // "_0"
        item->setObjectName(QStringLiteral("%1_%2").arg(base).arg(i));
        place(item, {f.left, a.top + a.height + 100, f.width, f.height});
        item->show();
        m_items.push_back(item);
        return item;
    }

private:
    std::vector<T*> m_items;
};

} // namespace zelvanta::forms
