// The About window: title, version, short instructions, and links to the home page and author.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

#include <QLabel>
#include <QUrl>

namespace zelvanta::detail
{

class FrmAbout : public forms::Form
{
    Q_OBJECT
public:
    // Runs the load: caption, title and version from the application record.
    explicit FrmAbout(forms::Registry& windows);

    // Where the two links lead.
    static QUrl homePage();
    static QUrl feedbackMail();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    // Places a link at the end of a line of the description.
    void followLine(QLabel* link, int line);

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    forms::LinkLabel* Label1 = nullptr;
    forms::LinkLabel* Label3 = nullptr;
    forms::Button* cmdOK = nullptr; // the default and the cancel button: Enter and Esc
};

} // namespace zelvanta::detail
