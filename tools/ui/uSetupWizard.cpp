/*
 * Builds the set-up wizard's three pages (welcome, camera, save folder), fills them from the
 * current configuration and, on Finish, writes the choices. After writing, it either signals the
 * running program or starts a new one. The folder page allows going on only while its line edit
 * holds non-blank text, and it is kept up to date by forwarding textChanged to completeChanged.
 * Choices() reads the widgets back, and accept() is where the choices get written.
 */
#include "tools/ui/uSetupWizard.h"

#include "config/core/uOptions.h"
#include "platform/core/ProgramMessage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWizardPage>

namespace lumivo::tools {

namespace {

// The folder page is complete only with a folder named.
class TFolderPage : public QWizardPage {
public:
    explicit TFolderPage(QLineEdit* edit) : m_edit(edit) {}
    // Blank text counts as empty, matching the trimming in Choices and WriteWizardConfig.
    bool isComplete() const override { return !m_edit->text().trimmed().isEmpty(); }

private:
    // Not owned here; the layout that takes the edit also gives it a parent.
    QLineEdit* m_edit;
};

} // namespace

TfrmSetupWizard::TfrmSetupWizard(bool notifyProgram, QWidget* parent, QStringList programArguments)
    : QWizard(parent), m_notifyProgram(notifyProgram), m_programArguments(std::move(programArguments))
{
    setWindowTitle(tr("Lumivo - průvodce nastavením"));
    setWizardStyle(QWizard::ClassicStyle);
    setButtonText(QWizard::BackButton, tr("< &Zpět"));
    setButtonText(QWizard::NextButton, tr("&Další >"));
    setButtonText(QWizard::FinishButton, tr("&Dokončit"));
    setButtonText(QWizard::CancelButton, tr("&Storno"));

    // Read once, so the pages open with the stored settings, or with defaults when the
    // configuration cannot be read.
    const TWizardChoices current = ReadWizardChoices();

    auto* intro = new QWizardPage;
    intro->setTitle(tr("Vítejte"));
    auto* introText = new QLabel(tr(
        "Tento průvodce připraví nastavení programu Lumivo: typ fotoaparátu, ukládání snímků na paměťové kartě "
        "a adresář, do kterého se ukládají obrázky."));
    introText->setWordWrap(true);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(introText);
    addPage(intro);

    auto* camera = new QWizardPage;
    camera->setTitle(tr("Fotoaparát"));
    lbCameras = new QListWidget;
    lbCameras->addItems(WizardCameraNames());
    // Passed through CameraTypeInRange, so a stored type outside the list still selects a row.
    lbCameras->setCurrentRow(config::CameraTypeInRange(current.CameraType));
    cbPicOnCard = new QCheckBox(tr("zachovat obrázek na paměťové kartě"));
    cbPicOnCard->setChecked(current.PicOnCard);
    auto* cameraLayout = new QVBoxLayout(camera);
    cameraLayout->addWidget(new QLabel(tr("Typ fotoaparátu:")));
    cameraLayout->addWidget(lbCameras);
    cameraLayout->addWidget(cbPicOnCard);
    addPage(camera);

    // Created before the page, because TFolderPage needs the edit to judge whether the page is
    // complete.
    edSaveFolder = new QLineEdit(current.SaveFolder);
    auto* folder = new TFolderPage(edSaveFolder);
    folder->setTitle(tr("Adresář pro obrázky"));
    btnSelectFolder = new QPushButton(tr("&Procházet..."));
    auto* row = new QHBoxLayout;
    row->addWidget(edSaveFolder);
    row->addWidget(btnSelectFolder);
    auto* folderLayout = new QVBoxLayout(folder);
    folderLayout->addWidget(new QLabel(tr("Obrázky se budou ukládat do adresáře:")));
    folderLayout->addLayout(row);
    folderLayout->addStretch();
    addPage(folder);

    connect(btnSelectFolder, &QPushButton::clicked, this, &TfrmSetupWizard::btnSelectFolderClick);
    // Without this connection the wizard would not ask isComplete again while the user types.
    connect(edSaveFolder, &QLineEdit::textChanged, folder, &QWizardPage::completeChanged);
}

TWizardChoices TfrmSetupWizard::Choices() const
{
    TWizardChoices choices;
    // Passed through CameraTypeInRange, the same as the stored value on the way in.
    choices.CameraType = config::CameraTypeInRange(lbCameras->currentRow());
    choices.PicOnCard = cbPicOnCard->isChecked();
    choices.SaveFolder = edSaveFolder->text().trimmed();
    return choices;
}

void TfrmSetupWizard::btnSelectFolderClick()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Vyberte adresář"),
                                                             edSaveFolder->text(),
                                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // An empty result means the dialog was cancelled, so the typed folder is left as it was.
    if (!folder.isEmpty())
        edSaveFolder->setText(folder);
}

void TfrmSetupWizard::accept()
{
    const TWizardChoices choices = Choices();
    // When the write throws, RunGuarded returns false and QWizard::accept is never reached, so the
    // wizard stays open.
    if (!RunGuarded([&] { WriteWizardConfig(choices); }))
        return;
    // Started from a running program: that program is told to reload, and no new one is started.
    if (m_notifyProgram) {
        NotifyRunningProgram(); // a program that has ended meanwhile reads the file at its next start
    } else if (OnStartProgram && !OnStartProgram(m_programArguments)) {
        ShowProgramMessage(tr("Nastavení je uloženo, ale program Lumivo nelze spustit: %1").arg(ProgramPath()), mkError);
    }
    QWizard::accept();
}

} // namespace lumivo::tools
