// Test main: one QApplication for the whole program (offscreen unless a display is asked for), and
// private runtime, configuration and home folders so no test touches the user's own files.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    qputenv("XDG_RUNTIME_DIR", (scratch.path() + "/run").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toLocal8Bit());
    qputenv("LUMIVO_HOME", (scratch.path() + "/home").toLocal8Bit());
    QDir().mkpath(scratch.path() + "/run");
    QDir().mkpath(scratch.path() + "/config");
    QDir().mkpath(scratch.path() + "/home");
    QFile::setPermissions(scratch.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
