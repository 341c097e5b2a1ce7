#pragma once

#include "tools/core/uSetupWizardConfig.h"

#include <QWizard>

#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumivo::tools {

// The first-run set-up: camera model, whether pictures stay on the card, and the save folder.
// Finishing writes config.xml; when started by a running program ("ZF") it then tells that program to reload,
// otherwise (the first run) it starts the program with programArguments.
class TfrmSetupWizard : public QWizard {
    Q_OBJECT
public:
    explicit TfrmSetupWizard(bool notifyProgram, QWidget* parent = nullptr, QStringList programArguments = {});

    // Starts the program after a first run; replaceable so tests start nothing. False when it could not start.
    std::function<bool(const QStringList&)> OnStartProgram = [](const QStringList& arguments) { return StartProgram(arguments); };

    // The choices the pages show now.
    TWizardChoices Choices() const;
    // Writes the choices; keeps the wizard open and shows the error when that fails.
    void accept() override;
    void btnSelectFolderClick();

    QListWidget* lbCameras = nullptr;
    QCheckBox* cbPicOnCard = nullptr;
    QLineEdit* edSaveFolder = nullptr;
    QPushButton* btnSelectFolder = nullptr;

private:
    bool m_notifyProgram;
    QStringList m_programArguments;
};

} // namespace lumivo::tools
