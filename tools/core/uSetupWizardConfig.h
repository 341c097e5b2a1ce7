#pragma once

#include <QString>
#include <QStringList>

namespace lumivo::tools {

// What the set-up program asks for.
struct TWizardChoices {
    int CameraType = 0;  // index into the camera model table, 0..7
    bool PicOnCard = false;
    QString SaveFolder;

    bool operator==(const TWizardChoices&) const = default;
};

// The camera models as the wizard lists them, index = camera type: "Velura K-120" .. "Velura K-210W".
QStringList WizardCameraNames();

// The current configuration in AppFolder() (config.ini first, else config.xml), defaults where it has no value:
// camera 0, pictures not kept on the card, platform::DefaultPicturesFolder(). A configuration that cannot be read
// gives the defaults.
TWizardChoices ReadWizardChoices();

// Creates the save folder when missing, then writes the choices into config.xml in AppFolder() through the
// program's own options, so the file gets the program's layout and every other setting it held stays. A
// config.ini is retired into config.xml on the way, as the program itself does at the end of a run.
// Raises lumivo::Error (Czech) when the folder is empty or cannot be made, or the file cannot be written;
// config.ini then stays as it was.
void WriteWizardConfig(const TWizardChoices& choices);

// Tells a running program to load its configuration again (window message 40002 to "TfrmTwain").
// False when no program answers.
bool NotifyRunningProgram();

// The first executable file of: "lumivo" in wizardFolder; recorded, when it is an absolute path; "lumivo" in the
// folders of searchPath that are absolute paths (an empty or relative entry of PATH means the working folder,
// which is never searched). Empty when there is none.
QString FindProgram(const QString& wizardFolder, const QString& recorded, const QStringList& searchPath);

// The program's executable: FindProgram for the set-up program's own folder, the path the program recorded when it
// last started the set-up program (platform::RecordedProgramPath) and $PATH; "lumivo" beside the set-up program
// when none is found, for the message that says where it was looked for.
QString ProgramPath();

// Starts the program, detached, in AppFolder() with the arguments, after "--lang xx" when the language was given
// on the command line: a first run goes on into Lumivo once it is set up. False when it is not found or cannot be
// started.
bool StartProgram(const QStringList& arguments);

} // namespace lumivo::tools
