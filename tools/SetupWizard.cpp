// The separate first-run set-up program. Started without arguments by the program when no configuration
// exists, or with "ZF" from the running program's settings dialog, which it tells to reload when done.
// "--lang cs|en" chooses the language as for the program; a first run starts the program when it is done,
// with the other arguments.
#include "platform/ui/uAuxUtils.h"
#include "tools/ui/uSetupWizard.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    if (!lumivo::platform::InstallLanguageFromArguments(arguments))
        return 2;
    lumivo::platform::InstallProgramIdentity();
    lumivo::platform::InstallMessageBoxPresenter();
    const bool fromProgram = arguments.removeAll(QStringLiteral("ZF")) > 0;
    // The rest (the program's own options of the run that handed over) goes to the program started at the end.
    lumivo::tools::TfrmSetupWizard wizard(fromProgram, nullptr, arguments);
    wizard.show();
    return application.exec();
}
