#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace lumivo::cli {

// One command of lumivo-cli: "lumivo-cli NAME ARGS...". Run returns the exit code: 0 done, 1 failed (the
// program's error text on stderr), 2 bad arguments (a usage line on stderr).
struct TCliCommand {
    QString Name;
    QString Usage;   // one line: "info FILE"
    QString Summary; // one line in Czech
    std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)> Run;
    // Whether the command paints or measures text (fonts, a platform); the others start quicker without.
    bool NeedsGui = true;
    // When given, decides NeedsGui from the command's arguments: a command that paints only for some options.
    std::function<bool(const QStringList& args)> NeedsGuiFor = nullptr;
};

// Each command file registers itself at start-up with a static TRegisterCommand.
void RegisterCommand(TCliCommand command);
const std::vector<TCliCommand>& Commands();

struct TRegisterCommand {
    explicit TRegisterCommand(TCliCommand command) { RegisterCommand(std::move(command)); }
};

} // namespace lumivo::cli
