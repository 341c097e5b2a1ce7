/*
 * Creates the application, installs identity and message boxes, then returns LumivoMain's exit
 * code.
 */
#include "app/ui/uStartup.h"
#include "platform/ui/uAuxUtils.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    lumivo::platform::InstallProgramIdentity();
    lumivo::platform::InstallMessageBoxPresenter();
    return lumivo::app::LumivoMain(QApplication::arguments().mid(1));
}
