// Test main: one QApplication for the whole program (offscreen unless a display is asked for), and
// private runtime, configuration, home and pictures folders so no test touches the user's own files.
#include "platform/core/Parallel.h"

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
    // Tests drive the virtual camera unless they name another backend; never a real camera by default.
    if (qEnvironmentVariableIsEmpty("LUMIVO_CAMERA"))
        qputenv("LUMIVO_CAMERA", "virtual");
    QDir().mkpath(scratch.path() + "/run");
    QDir().mkpath(scratch.path() + "/config");
    QDir().mkpath(scratch.path() + "/home");
    // New pictures go to the user's pictures folder by default: here one of the scratch folder's own.
    QDir().mkpath(scratch.path() + "/pictures");
    QFile dirs(scratch.path() + "/config/user-dirs.dirs");
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_PICTURES_DIR=\"" + scratch.path().toUtf8() + "/pictures\"\n");
    dirs.close();
    QFile::setPermissions(scratch.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The program's language follows the locale: tests run in Czech whatever the machine's locale is.
    qputenv("LANGUAGE", "cs");

    // --kernel-threads=N (or LUMIVO_KERNEL_THREADS=N) runs the picture kernels on exactly N threads, even for
    // the tiny pictures of the tests, so their exact results are checked on the threaded path too. Programs the
    // tests start inherit the count through the environment.
    const QByteArray option = "--kernel-threads=";
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(option)) {
            qputenv("LUMIVO_KERNEL_THREADS", QByteArray(argv[i]).mid(option.size()));
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    if (int threads = qEnvironmentVariableIntValue("LUMIVO_KERNEL_THREADS"); threads > 0) {
        lumivo::SetKernelThreads(threads);
        lumivo::detail::ForceThreadsForSmallWork(threads > 1);
    }

    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
