#include "camera/core/CaptureJob.h"

#include "camera/core/CaptureSequence.h"
#include "camera/core/GPhotoCamera.h"
#include "platform/core/Error.h"
#include "platform/core/FileWriter.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace lumivo::camera {
namespace {

QString Plain(QString text) { return text.replace(QStringLiteral("\n\r"), QStringLiteral("\n")); }

QString NotFoundMessage()
{
    return QStringLiteral("Kamera nebyla nalezena.\n1. Ujistěte se, že je kamera zapnuta, propojena kabelem s "
                          "počítačem a přepnuta do režimu pro ovlávání z PC.\n2. Pokračujte tlačítkem Připojit.");
}

// A failure of the camera, as opposed to one of the output file.
class ECameraLost : public lumivo::Error {
public:
    ECameraLost() : lumivo::Error(CameraLostMessage()) {}
};

template <typename F> auto OnCamera(F&& call)
{
    try {
        return call();
    } catch (const ECardFullError&) {
        // The card ran full during the capture: the camera is still there.
        throw lumivo::Error(Plain(CardFullMessage()));
    } catch (const std::exception&) {
        throw ECameraLost();
    }
}

// Writes the picture's file whole and on disk and returns its path: under the name asked for, or the next free
// name when that is taken and the job may not replace it.
QString WriteWhole(const QString& path, const QByteArray& bytes, bool overwrite)
{
    try {
        if (overwrite) {
            platform::WriteFileAtomically(path, bytes);
            return path;
        }
        const QFileInfo info(path);
        return platform::WriteNewFile(info.path(), info.fileName(), bytes);
    } catch (const platform::EFileWriteError& e) {
        throw lumivo::Error(QStringLiteral("Soubor \"%1\" nelze zapsat: %2\nSnímek zůstává na paměťové kartě fotoaparátu.")
                                .arg(path, e.Reason()));
    }
}

// An output that cannot name a picture file: "-" and a folder (an existing one, or a name ending in a slash).
void CheckOutputName(const QString& output)
{
    if (output == QLatin1String("-"))
        throw lumivo::Error(QStringLiteral("Výstup \"-\" není jméno souboru: snímky se zapisují jen do souborů."));
    if (output.endsWith(QLatin1Char('/')) || QFileInfo(output).isDir())
        throw lumivo::Error(QStringLiteral("\"%1\" je složka: zadejte jméno souboru snímku.").arg(output));
}

} // namespace

QString CaptureFileName(const QString& output, int index, int count, bool tiff)
{
    const QFileInfo info(output);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = output.left(output.size() - name.size()) + (dot > 0 ? name.left(dot) : name);
    if (count > 1) {
        const int width = std::max(4, static_cast<int>(QString::number(count).size()));
        stem += QStringLiteral("-%1").arg(index + 1, width, 10, QLatin1Char('0'));
    }
    return stem + (tiff ? QStringLiteral(".tif") : QStringLiteral(".jpg"));
}

void RunCaptureJob(TZephDLL& lib, const config::TProfile& profile, const TCaptureJob& job,
                   const std::function<void(const TSavedPicture&)>& onSaved,
                   const std::function<void(const QString&)>& onWarning)
{
    // A folder that is not there is found before a picture is taken for nothing.
    CheckOutputName(job.Output);
    const QString folder = QFileInfo(job.Output).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw lumivo::Error(QStringLiteral("Složka \"%1\" neexistuje.").arg(folder));
    int cameras = 0;
    try {
        cameras = lib.GetCameraCount();
    } catch (const std::exception&) {
        cameras = 0;
    }
    if (cameras <= 0)
        throw lumivo::Error(NotFoundMessage());
    int initialZoom = 0;
    try {
        lib.Connect();
        initialZoom = lib.GetPropOpticalZoom();
        lib.SetPropIsoSpeed(0);
    } catch (const std::exception& e) {
        // A camera that is there but cannot be opened says why.
        const auto* access = dynamic_cast<const ECameraAccessError*>(&e);
        const QString message = access ? Plain(access->text()) : NotFoundMessage();
        try {
            lib.SetPropOpticalZoom(initialZoom);
            lib.DisConnect();
        } catch (const std::exception&) {
        }
        throw lumivo::Error(message);
    }

    const auto disconnect = [&lib, initialZoom](bool orderly) {
        try {
            if (orderly)
                lib.SetLcdMode(1);
            lib.SetPropOpticalZoom(initialZoom);
            lib.DisConnect();
        } catch (const std::exception&) {
        }
    };
    try {
        TDirectSettings settings(lib, job.CameraType);
        int remain = 0;
        int picCount = 0;
        settings.RefreshCardState(remain, picCount);
        const bool applied = OnCamera([&] { return ApplyProfileSettings(lib, profile, job.CameraType, settings); });
        if (!settings.Warnings.isEmpty() && onWarning)
            onWarning(settings.Warnings.trimmed());
        if (!applied)
            throw ECameraLost();
        if (job.Quality) {
            settings.SelectResolution(*job.Quality);
            if (settings.Lost)
                throw ECameraLost();
        }

        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        QElapsedTimer clock;
        for (int index = 0; index < job.Count; ++index) {
            if (index > 0) {
                const qint64 due = static_cast<qint64>(std::llround(job.IntervalSeconds * 1000.0 * index));
                const qint64 wait = due - clock.elapsed();
                if (wait > 0)
                    QThread::msleep(static_cast<unsigned long>(wait));
            } else {
                clock.start();
            }
            settings.RefreshCardState(remain, picCount);
            if (settings.Lost)
                throw ECameraLost();
            if (remain == 0)
                throw lumivo::Error(Plain(CardFullMessage()));
            // The camera's monitor goes off for the picture, as the panel switches it off.
            OnCamera([&] { lib.SetLcdMode(1); });
            // The picture stays on the card until its file is safely written, whatever the job keeps there.
            const std::optional<TDownloadedPicture> picture = OnCamera(
                [&] { return CaptureAndDownload(lib, job.CameraType, true, settings.PicCount, stream, settings); });
            if (settings.Lost)
                throw ECameraLost();
            if (!picture)
                throw lumivo::Error(QStringLiteral("Fotoaparát nepředal žádný obrázek."));
            TSavedPicture saved;
            saved.CameraFileName = picture->CameraFileName;
            saved.Size = stream.size();
            saved.Path = WriteWhole(CaptureFileName(job.Output, index, job.Count, picture->Tiff), stream.data(),
                                    job.Overwrite);
            if (onSaved)
                onSaved(saved);
            // The download selected the new picture, the newest on the card.
            if (!job.PicOnCard && job.CameraType != 2)
                OnCamera([&] { lib.ErasePicture(); });
        }
    } catch (const ECameraLost&) {
        disconnect(false);
        throw;
    } catch (...) {
        disconnect(true);
        throw;
    }
    disconnect(true);
}

} // namespace lumivo::camera
