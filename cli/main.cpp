// lumivo-cli: the program's picture and camera work for scripts and batch jobs, on the same code as the windows.
#include "cli/CliCommand.h"
#include "platform/core/Error.h"
#include "platform/core/uGetFileVersion.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <vector>

namespace lumivo::cli {

std::vector<TCliCommand>& CommandTable()
{
    static std::vector<TCliCommand> table;
    return table;
}

void RegisterCommand(TCliCommand command) { CommandTable().push_back(std::move(command)); }
const std::vector<TCliCommand>& Commands() { return CommandTable(); }

namespace {

void PrintHelp(QTextStream& out)
{
    out << "Použití: lumivo-cli PŘÍKAZ [ARGUMENTY]\n"
           "        lumivo-cli --version | --help\n\nPříkazy:\n";
    for (const TCliCommand& command : Commands())
        out << "  " << command.Usage << "\n      " << command.Summary << '\n';
}

} // namespace
} // namespace lumivo::cli

int main(int argc, char** argv)
{
    using namespace lumivo::cli;
    // Printing needs fonts but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Scripts read stderr as the command's own messages: Qt's notes about its environment stay out of it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // A command that draws nothing skips the platform plugin and the font set-up, most of the start-up time.
    bool needsGui = true;
    if (argc > 1) {
        const QString first = QString::fromLocal8Bit(argv[1]);
        QStringList rest;
        for (int i = 2; i < argc; ++i)
            rest << QString::fromLocal8Bit(argv[i]);
        for (const TCliCommand& command : Commands())
            if (command.Name == first)
                needsGui = command.NeedsGuiFor ? command.NeedsGuiFor(rest) : command.NeedsGui;
    }
    std::unique_ptr<QCoreApplication> app(needsGui ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h") {
        PrintHelp(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        lumivo::platform::TFileVersion version;
        version.ReadFromFile(QCoreApplication::applicationFilePath());
        out << "lumivo-cli " << (version.VersionText.isEmpty() ? QStringLiteral("?") : version.VersionText) << '\n';
        return 0;
    }
    const QString name = args.takeFirst();
    for (const TCliCommand& command : Commands()) {
        if (command.Name == name) {
            try {
                return command.Run(args, out, err);
            } catch (const lumivo::Error& e) {
                err << e.text() << '\n';
                return 1;
            }
        }
    }
    err << "Neznámý příkaz: " << name << '\n';
    PrintHelp(err);
    return 2;
}
