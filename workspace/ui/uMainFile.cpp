// The main window's file flow: opening, dropping, taking a camera download, saving, and the information dialog.
#include "workspace/ui/uMain.h"

#include "config/core/uOptions.h"
#include "formats/core/ExifCopy.h"
#include "formats/core/JpegCodec.h"
#include "formats/core/PixelDensity.h"
#include "formats/core/TiffWriter.h"
#include "formats/ui/uCompress.h"
#include "platform/core/Error.h"
#include "platform/core/FileWriter.h"
#include "platform/core/ProgramMessage.h"
#include "platform/ui/uAuxUtils.h"
#include "platform/core/ProgramSettings.h"
#include "workspace/io/PictureIO.h"
#include "workspace/ui/uInfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <utility>

namespace lumivo::workspace {

namespace {

// The window's texts outside its own member functions.
QString Translated(const char* text) { return QCoreApplication::translate("lumivo::workspace::TfrmTwain", text); }

// Each filter's text as the user sees it, followed by the patterns Qt matches (hidden from the user).
QStringList OpenFilters()
{
    return {
        QCoreApplication::translate("lumivo::workspace::TfrmTwain",
                                    "Všechny obrázky (*.jpg;*.jpeg;*.bmp,*.tif) (*.jpg *.jpeg *.bmp *.tif *.tiff)"),
        QCoreApplication::translate("lumivo::workspace::TfrmTwain", "Obrázky JPEG (*.jpg,*.jpeg) (*.jpg *.jpeg)"),
        QCoreApplication::translate("lumivo::workspace::TfrmTwain", "Obrázky TIFF (*.tif) (*.tif *.tiff)"),
        QCoreApplication::translate("lumivo::workspace::TfrmTwain", "Bitmapy (*.bmp) (*.bmp)"),
    };
}
const char* const kSaveFilterJpeg =
    QT_TRANSLATE_NOOP("lumivo::workspace::TfrmTwain", "Soubor JPEG (*.jpg, *.jpeg) (*.jpg *.jpeg)");
const char* const kSaveFilterJpegOnly =
    QT_TRANSLATE_NOOP("lumivo::workspace::TfrmTwain", "Soubor JPEG (*.jpg, *.jpeg) (*.jpg)");
const char* const kSaveFilterTiff = QT_TRANSLATE_NOOP("lumivo::workspace::TfrmTwain", "Soubor TIFF (*.tif) (*.tif)");

const char* const kPreviewName = "PicturePreview";
constexpr int kPreviewSize = 160;
// Files above this size get no preview: decoding one for every highlighted file would stall browsing a folder of
// large TIFFs and could take gigabytes.
constexpr qint64 kPreviewFileLimit = 32 * 1024 * 1024;

QString NamePart(const QString& path) { return QFileInfo(path).fileName(); }

QString Extension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

// The file type of the camera's bytes themselves, by their first bytes; -1 when they are neither.
int DownloadedType(const QByteArray& bytes)
{
    if (formats::LooksLikeTiff(bytes))
        return imaging::kFileTypeTiff;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8)
        return imaging::kFileTypeJpeg;
    return imaging::kFileTypeOther;
}

// Qt's own file dialog has no picture preview: a pane on its right shows the highlighted picture file.
void InstallPicturePreview(QFileDialog* dialog)
{
    if (dialog->findChild<QLabel*>(QLatin1String(kPreviewName)))
        return;
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    if (!grid)
        return;
    auto* preview = new QLabel(dialog);
    preview->setObjectName(QLatin1String(kPreviewName));
    preview->setFixedSize(kPreviewSize, kPreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        preview->clear();
        if (PictureKindOf(path) == TPictureKind::Unknown || !QFileInfo(path).isFile())
            return;
        if (QFileInfo(path).size() > kPreviewFileLimit) {
            preview->setText(QCoreApplication::translate("lumivo::workspace::TfrmTwain", "Bez náhledu"));
            return;
        }
        try {
            const QImage picture = LoadPictureFile(path).Picture;
            preview->setPixmap(QPixmap::fromImage(
                picture.scaled(kPreviewSize - 8, kPreviewSize - 8, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        } catch (const std::exception&) {
            preview->setText(QCoreApplication::translate("lumivo::workspace::TfrmTwain", "Bez náhledu"));
        }
    });
}

// Runs a file dialog; its name completion's popup goes with it, so it is never left over the picture.
int RunFileDialog(QFileDialog* dialog)
{
    const int result = dialog->exec();
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); edit && edit->completer())
        edit->completer()->popup()->hide();
    return result;
}

// Index of the dialog's chosen filter; Qt may report it with or without the hidden pattern part.
int SelectedFilterIndex(const QFileDialog* dialog)
{
    const QString chosen = dialog->selectedNameFilter().trimmed();
    const QStringList filters = dialog->nameFilters();
    for (int i = 0; i < filters.size(); ++i) {
        const QString visible = filters[i].left(filters[i].lastIndexOf(QLatin1Char('('))).trimmed();
        if (chosen == filters[i] || chosen == visible)
            return i;
    }
    return -1;
}

// The file with the picture's scale written into it; a picture without calibration gives the file as it is.
QByteArray WithScale(const QByteArray& file, imaging::TPixelSize pixelSize)
{
    if (!pixelSize.Calibrated())
        return file;
    return formats::WritePixelDensity(file, {pixelSize.PixelsPerCmX(), pixelSize.PixelsPerCmY()});
}

// Rethrows the error being handled with the file's name in front of the library's text, unless it names the
// file already, so the user learns which file failed.
[[noreturn]] void RethrowNamingFile(const QString& path)
{
    try {
        throw;
    } catch (const lumivo::Error& e) {
        const QString text = e.text();
        if (text.startsWith(QLatin1String("Soubor ")))
            throw;
        throw lumivo::Error(QStringLiteral("Soubor %1: %2").arg(NamePart(path), text));
    }
}

// The folder of a chosen file is where that dialog starts next time, also in the next run. A settings file that
// cannot be written only means the folder is not kept.
void RememberDialogFolder(platform::TFileDialogKind kind, const QString& chosen)
{
    platform::RememberFileDialogFolder(kind, QFileInfo(chosen).absolutePath(),
                                       config::Options ? config::Options->SaveFolder : QString());
}

// The JPEG quality window start-up made; a window run on its own makes its own on first use and keeps it.
formats::TfrmCompress* CompressDialog(QWidget* owner, QPointer<formats::TfrmCompress>& made)
{
    if (!made)
        made = new formats::TfrmCompress(owner);
    made->OnHelp = [] { platform::ShowHelpContents(); };
    return made;
}

} // namespace

// The save may run inside the close request that asked for it (the exit question), where Qt ignores a nested
// close; the window therefore closes once that request has returned.
void TfrmTwain::CloseWhenSaved()
{
    QTimer::singleShot(0, this, [this] { close(); });
}

// ---------------------------------------------------------------------------------------------------------------
// Opening and dropping

void TfrmTwain::btnOpenClick()
{
    if (CameraBusy)
        return;
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setOption(QFileDialog::HideNameFilterDetails);
    OpenDialog->setNameFilters(OpenFilters());
    InstallPicturePreview(OpenDialog);
    if (RunFileDialog(OpenDialog) != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    RememberDialogFolder(platform::TFileDialogKind::Open, OpenDialog->selectedFiles().first());
    OpenPicture(OpenDialog->selectedFiles().first());
}

void TfrmTwain::OpenPicture(const QString& fileName)
{
    // Everything that can fail happens first, so a refused file leaves the document as it was.
    TLoadedPicture loaded;
    try {
        loaded = LoadPictureFile(fileName);
    } catch (...) {
        RethrowNamingFile(fileName);
    }

    m_document.TakeOpened(std::move(loaded.Picture), fileName, loaded.FileSize, loaded.PixelSize);
    ForgetMeasureLine();
    UpdateUndoAction();

    PaintBox1->resize(MainImage->size());
    acShowZoomAll->setChecked(false);
    btnZoomAllClick();
    UpdatePictureInfo();
    SetSelection(TRectI{});
    if (acEditSelect->isChecked())
        acEditSelectExecute();
    EnablePictureActions(true);
    UpdateView();
    // The note stays until the next picture comes in.
    if (loaded.Damaged)
        sbStatus->showMessage(tr("Soubor %1 je poškozený: část obrázku chybí.").arg(NamePart(fileName)));
    else
        sbStatus->clearMessage();
}

void TfrmTwain::FileDropDrop(const QStringList& files)
{
    if (files.isEmpty() || CameraBusy)
        return;
    const QString first = files.first();
    const QString ext = Extension(NamePart(first));
    // The drop takes exactly these four; anything else (".tiff" too) is ignored without a word.
    if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG") || ext == QLatin1String(".BMP") ||
        ext == QLatin1String(".TIF"))
        OpenPicture(first);
}

// ---------------------------------------------------------------------------------------------------------------
// Camera download

void TfrmTwain::TakeDownloadedPicture(const camera::TDownloadedPicture& downloaded)
{
    // The camera's bytes are taken only together with their picture: without one, the document stays as it was,
    // bytes, name and all.
    // The pixel size comes from the objective chosen in the panel, for this picture's width.
    if (!m_document.TakeDownload(downloaded.Picture, downloaded.CameraBytes, downloaded.FileName,
                                 downloaded.KeptOnCard, downloaded.PixelSize))
        return;
    lblSizeX->setText(tr("%1 obr. bodů").arg(m_document.Picture().width()));
    lblSizeY->setText(tr("%1 obr. bodů").arg(m_document.Picture().height()));
    ForgetMeasureLine();

    // A selection drawn on the previous picture means nothing on this one.
    SetSelection(TRectI{});
    if (acEditSelect->isChecked())
        acEditSelectExecute();

    UpdatePictureInfo();
    EnablePictureActions(true);
    acShowZoomAll->setChecked(false);
    btnZoomAllClick();
    UpdateView();
    sbStatus->clearMessage(); // a note about an opened file's damage does not concern this picture
    UpdateUndoAction();

    // The panel stands beside the picture, not over it: it stays where it is, ready for the next capture, instead
    // of being minimised out of sight under a window manager.

    if (platform::AutoSaveOn())
        AutoSaveDownload();
}

void TfrmTwain::AutoSaveDownload()
{
    const QByteArray& bytes = m_document.CameraBytes();
    if (bytes.isEmpty() || m_document.CameraFileName().isEmpty())
        return;
    const QString folder = config::Options ? config::Options->SaveFolder : QString();
    try {
        const QString written = platform::WriteNewFile(folder, m_document.CameraFileName(), bytes);
        m_document.MarkSaved(NamePart(written));
    } catch (const std::exception& e) {
        // The picture stays in the editor, unsaved, so the next capture or the close still asks about it.
        ShowProgramMessage(QString::fromUtf8(e.what()) +
                               QStringLiteral("\nAutomatické ukládání snímků: snímek zůstává jen v programu."),
                           mkError);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Saving

void TfrmTwain::btnSaveClick()
{
    if (IsPictureEmpty() || CameraBusy)
        return;
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setFileMode(QFileDialog::AnyFile);
    dlgSave->setWindowTitle(tr("Uložit obrázek"));
    dlgSave->setOption(QFileDialog::HideNameFilterDetails);
    dlgSave->setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!dlgSave->property("TypeChangeConnected").toBool()) {
        connect(dlgSave, &QFileDialog::filterSelected, this, [this] { Run([this] { dlgSaveTypeChange(); }); });
        dlgSave->setProperty("TypeChangeConnected", true);
    }
    InstallPicturePreview(dlgSave);

    if (m_document.Options().FileType() == imaging::kFileTypeTiff && !m_document.Options().Modified) {
        dlgSave->setNameFilters({Translated(kSaveFilterJpeg), Translated(kSaveFilterTiff)});
        dlgSave->selectNameFilter(Translated(kSaveFilterTiff));
    } else {
        // An edited picture goes to JPEG through the quality dialog, or without loss to TIFF.
        const QString chosen = dlgSave->selectedNameFilter();
        dlgSave->setNameFilters({Translated(kSaveFilterJpegOnly), Translated(kSaveFilterTiff)});
        if (!chosen.isEmpty())
            dlgSave->selectNameFilter(chosen);
    }
    dlgSaveTypeChange();

    const QString name = m_document.Options().FileName;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    dlgSave->selectFile(dot < 0 ? name : name.left(dot));

    if (RunFileDialog(dlgSave) != QDialog::Accepted || dlgSave->selectedFiles().isEmpty()) {
        // A cancelled save gives up the pending close: a later save must not end the program, and the next close
        // asks again, since the picture is still unsaved.
        CloseAfterSave = false;
        return;
    }
    const QString target = dlgSave->selectedFiles().first();
    RememberDialogFolder(platform::TFileDialogKind::Save, target);
    if (m_document.Options().Modified)
        SaveEncoded(target);
    else
        SaveUnchanged(target);
}

void TfrmTwain::dlgSaveTypeChange()
{
    const int index = SelectedFilterIndex(dlgSave);
    if (index == 0)
        dlgSave->setDefaultSuffix(QStringLiteral("jpg"));
    else if (index == 1)
        dlgSave->setDefaultSuffix(QStringLiteral("tif"));
}

void TfrmTwain::SaveUnchanged(const QString& fileName)
{
    // The camera's bytes are copied only under a name of their own type. The test looks at the bytes, not at
    // the current name: after a TIFF download was saved as JPEG the name says JPEG, but the bytes are still TIFF.
    const QByteArray& bytes = m_document.CameraBytes();
    const int type = imaging::TPictureOptions::FileTypeOf(fileName);
    if (bytes.isEmpty() || type == imaging::kFileTypeOther || type != DownloadedType(bytes)) {
        SaveEncoded(fileName);
        return;
    }
    try {
        platform::WriteFileAtomically(fileName, bytes);
    } catch (...) {
        // Nothing was written: the picture stays unsaved and the window stays open, and the next close asks again.
        CloseAfterSave = false;
        throw;
    }
    m_document.MarkSaved(NamePart(fileName));
    if (CloseAfterSave)
        CloseWhenSaved();
}

void TfrmTwain::SaveEncoded(const QString& fileName)
{
    const int type = imaging::TPictureOptions::FileTypeOf(fileName);
    if (type == imaging::kFileTypeJpeg) {
        StartJpegSave(fileName);
        return;
    }
    if (type == imaging::kFileTypeTiff) {
        SaveTiff(fileName);
        return;
    }
    // Nothing is written; the user learns why instead of finding no file. A pending close waits for a real save.
    CloseAfterSave = false;
    ShowProgramMessage(QStringLiteral("Obrázek nelze uložit do souboru „%1“: program ukládá obrázky jen "
                                      "jako JPEG (*.jpg, *.jpeg) nebo TIFF (*.tif, *.tiff).")
                           .arg(NamePart(fileName)),
                       mkWarning);
}

// An edited picture kept without loss: baseline TIFF with the source's EXIF, written at once (no quality to choose).
void TfrmTwain::SaveTiff(const QString& fileName)
{
    try {
        const QByteArray tiff = formats::EmbedExif(formats::EncodeTiff(m_document.Picture()), m_document.SourceExif(),
                                                   m_document.Picture().width(), m_document.Picture().height());
        platform::WriteFileAtomically(fileName, WithScale(tiff, m_document.PixelSize()));
    } catch (...) {
        CloseAfterSave = false;
        RethrowNamingFile(fileName);
    }
    m_document.MarkSaved(NamePart(fileName));
    if (CloseAfterSave)
        CloseWhenSaved();
}

void TfrmTwain::StartJpegSave(const QString& fileName)
{
    formats::TfrmCompress* dialog = CompressDialog(this, m_windows.frmCompress);
    dialog->OnOk = [this](QObject* sender) { Run([this, sender] { FinishJpegSave(sender); }); };
    // Cancelling the quality dialog gives up a pending close, as cancelling the file dialog does.
    dialog->OnCancel = [this](QObject*) { CloseAfterSave = false; };
    dialog->AssignPicture(m_document.Picture(), m_document.SourceExif());
    JpegSaveSource = m_document.Picture().cacheKey();
    JpegSavePixelSize = m_document.PixelSize();
    dialog->TargetFileName = fileName;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TfrmTwain::FinishJpegSave(QObject* sender)
{
    auto* dialog = qobject_cast<formats::TfrmCompress*>(sender);
    if (!dialog)
        dialog = CompressDialog(this, m_windows.frmCompress);
    const QString target = dialog->TargetFileName;
    try {
        const QByteArray& compressed = dialog->EnsureCompressed();
        if (compressed.isEmpty())
            throw Error(QStringLiteral("Soubor %1 nelze uložit: obrázek se nepodařilo zkomprimovat.").arg(target));
        platform::WriteFileAtomically(target, WithScale(compressed, JpegSavePixelSize));
    } catch (...) {
        CloseAfterSave = false;
        RethrowNamingFile(target);
    }
    // Edits made while the dialog was open are not in the file: the picture stays unsaved, and a pending close
    // asks again instead of dropping them.
    if (m_document.Picture().cacheKey() != JpegSaveSource) {
        m_document.Options().SetFileName(NamePart(target));
        CloseAfterSave = false;
        return;
    }
    m_document.MarkSaved(NamePart(target));
    if (CloseAfterSave)
        CloseWhenSaved();
}

// ---------------------------------------------------------------------------------------------------------------
// Information dialog

void TfrmTwain::acFileInfoExecute()
{
    // Normally made at start-up; a window run on its own makes its own on first use and keeps it.
    if (!m_windows.frmInfo)
        m_windows.frmInfo = new TfrmInfo(this);
    TfrmInfo* info = m_windows.frmInfo;
    info->lWidth->setText(tr("%1 obr. bodů").arg(m_document.Picture().width()));
    info->lHeight->setText(tr("%1 obr. bodů").arg(m_document.Picture().height()));
    info->lName->setText(m_document.Options().FileName);
    info->lSize->setText(m_document.Options().SizeText());
    info->SetMetadataPageVisible(m_document.Options().HasMetadata());
    info->pcInfo->setCurrentIndex(0);
    if (m_document.Options().HasMetadata())
        TfrmInfo::FillMetadataList(info->lvExif, m_document.Options());
    info->show();
    info->raise();
    info->activateWindow();
}

} // namespace lumivo::workspace
