// The separate first-run set-up program. Started without arguments by the program when no configuration
// exists, or with "ZF" from the running program's settings dialog, which it tells to reload when done.
// "--lang cs|en" chooses the language as for the program.
#include "platform/ui/uAuxUtils.h"
#include "tools/ui/uSetupWizard.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    if (!lumivo::platform::InstallLanguageFromArguments(arguments))
        return 2;
    lumivo::platform::InstallMessageBoxPresenter();
    const bool fromProgram = arguments.contains(QStringLiteral("ZF"));
    lumivo::tools::TfrmSetupWizard wizard(fromProgram);
    wizard.show();
    return application.exec();
}
