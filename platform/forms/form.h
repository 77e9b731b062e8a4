// A designed window: client area placed and sized in twips, heights set as outer heights.
#pragma once

#include "twips.h"

#include <QWidget>

namespace forms
{

class Form : public QWidget
{
    Q_OBJECT
public:
    // `name` is the window's name in the registry and its objectName.
    Form(const QString& name, const TwipsRect& client, QWidget* parent = nullptr);

    // The frame (caption bar and borders) that the window system reports, in pixels.
    QMargins frame() const;
    // Outer height in twips, caption bar and borders included.
    int outerHeightTwips() const;
    void setOuterHeightTwips(int twips);
    int clientHeightTwips() const;
    void setClientHeightTwips(int twips);

Q_SIGNALS:
    // The window became the active window of the program.
    void activated();

protected:
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // The close box or the system menu asked to close (the default unloads the window).
    virtual void closeBoxRequested(QCloseEvent* e);
    // The program or the session asked to close (the default unloads the window).
    virtual void closeRequested(QCloseEvent* e);

private:
    int m_clientHeightTwips = 0; // kept in twips: pixels would round
};

} // namespace forms
