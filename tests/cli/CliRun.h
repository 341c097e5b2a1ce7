#pragma once

// Runs the built lumivo-cli as a process of its own, for the tests of its commands.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace lumivo::test {

struct TCliRun {
    int ExitCode = -1; // -1 when the process crashed or did not end in time
    QString Out;
    QString Err;
};

// Runs lumivo-cli with args in the given environment (the test's own by default) and working folder (the
// test's own when empty), and waits up to two minutes for it.
inline TCliRun RunCliProcess(const QStringList& args,
                             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                             const QString& folder = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(LUMIVO_CLI_PATH), args);
    EXPECT_TRUE(process.waitForFinished(120000));
    TCliRun run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace lumivo::test
