#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace lumivo::app {

// The about box: picture, "Verze: 1.0" and the build number read from the executable's version note.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // executable: the file whose version is shown; the running program by default.
    explicit TfrmAbout(QWidget* parent = nullptr, const QString& executable = QString());

    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click();
    void FormDeactivate();

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace lumivo::app
