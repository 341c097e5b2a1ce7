// lumivo-cli folders: where this installation keeps its settings, looks for the set-up program and saves new
// pictures by default, one "name<TAB>path" a line.
#include "cli/CliCommand.h"
#include "platform/core/AppFolder.h"

namespace lumivo::cli {
namespace {

int RunFolders(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty()) {
        err << "Použití: lumivo-cli folders\n";
        return 2;
    }
    out << "settings\t" << platform::AppFolder() << '\n'
        << "setup\t" << platform::SetupWizardPath() << '\n'
        << "pictures\t" << platform::DefaultPicturesFolder() << '\n';
    return 0;
}

const TRegisterCommand registration({QStringLiteral("folders"), QStringLiteral("folders"),
                                     QStringLiteral("Vypíše složku nastavení, cestu k průvodci nastavením a "
                                                    "výchozí složku obrázků."),
                                     RunFolders, false});

} // namespace
} // namespace lumivo::cli
