// How a failure reads to the user, and the message box that tells it.
#pragma once

#include <QMessageBox>
#include <QString>

#include <exception>

class QWidget;

namespace zelvanta::forms
{

// A failure as the user reads it, in the user's language: what failed, why, then the file and
// the library's own words.
QString messageOf(const std::exception& e);

// A message box titled "Zelvanta" that tells failures as plain text. It waits for its answer
// without holding up its caller, and blocks only `parent` (where it is shown); a box of its own
// blocks nothing. Failures added while it is up join it: the first few are told, the rest
// counted, so a storm of them is one message of bounded size.
class FailureBox : public QMessageBox
{
    Q_OBJECT
public:
    FailureBox(QWidget* parent, const QString& text);

    void add(const QString& text);

    // Told in full; any more are counted.
    static constexpr int MaxTold = 3;

private:
    void update();

    QStringList m_told;
    int m_more = 0;
    bool m_updateQueued = false;
};

} // namespace zelvanta::forms
