#pragma once

// libgphoto2's virtual PTP camera, built from Debian's source package by scripts/build-vcamera into
// build/vcamera. It is opened on port "vusb:>rec": the port library reads the USB IDs from the file ">rec" in
// the working folder and records the protocol to "rec", so each use runs in a folder of its own. Its card holds
// one picture; its settings live only as long as the process.
#include "camera/core/GPhotoCamera.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lumivo::camera::test {

class TVirtualPtp {
public:
    // Empty when the camera is built; otherwise why it is not.
    static QString Unavailable()
    {
        const QString root = QStringLiteral(LUMIVO_VCAMERA_DIR);
        if (QFile::exists(root + "/READY"))
            return {};
        QFile reason(root + "/UNAVAILABLE");
        if (reason.open(QIODevice::ReadOnly))
            return QString::fromUtf8(reason.readAll()).trimmed();
        return QStringLiteral("the virtual PTP camera is not built (run scripts/build-vcamera)");
    }

    static TGPhotoTarget Target() { return {QStringLiteral("vusb:>rec"), QStringLiteral("Nikon DSC D750")}; }

    TVirtualPtp()
    {
        m_home = qgetenv("HOME");
        m_iolibs = qgetenv("IOLIBS");
        m_folder = QDir::currentPath();
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("IOLIBS", QByteArray(LUMIVO_VCAMERA_DIR "/iolibs"));
        QDir::setCurrent(m_dir.path());
        QFile ids(m_dir.filePath(">rec"));
        if (ids.open(QIODevice::WriteOnly))
            ids.write("\xb0\x04\x37\x04", 4); // USB vendor 0x04b0, product 0x0437, little-endian
    }
    ~TVirtualPtp()
    {
        QDir::setCurrent(m_folder);
        qputenv("HOME", m_home);
        if (m_iolibs.isNull())
            qunsetenv("IOLIBS");
        else
            qputenv("IOLIBS", m_iolibs);
    }
    TVirtualPtp(const TVirtualPtp&) = delete;
    TVirtualPtp& operator=(const TVirtualPtp&) = delete;

    // The bytes of the picture on the camera's card, which every capture returns.
    static QByteArray CardPicture()
    {
        QFile ready(QStringLiteral(LUMIVO_VCAMERA_DIR "/READY"));
        if (!ready.open(QIODevice::ReadOnly))
            return {};
        QFile picture(QString::fromUtf8(ready.readAll()).trimmed());
        return picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
    }
    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_home;
    QByteArray m_iolibs;
    QString m_folder;
};

} // namespace lumivo::camera::test

#define LUMIVO_SKIP_WITHOUT_VIRTUAL_PTP()                                                                   \
    do {                                                                                                    \
        const QString reason = ::lumivo::camera::test::TVirtualPtp::Unavailable();                          \
        if (!reason.isEmpty())                                                                              \
            GTEST_SKIP() << "virtual PTP camera unavailable: " << reason.toStdString();                    \
    } while (0)
