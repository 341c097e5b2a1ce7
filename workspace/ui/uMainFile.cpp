#include "workspace/ui/uMain.h"

namespace lumivo::workspace {

void TfrmTwain::btnOpenClick() {}
void TfrmTwain::OpenPicture(const QString&) {}
void TfrmTwain::FileDropDrop(const QStringList&) {}
void TfrmTwain::TakeDownloadedPicture(QObject*) {}
void TfrmTwain::btnSaveClick() {}
void TfrmTwain::dlgSaveTypeChange() {}
void TfrmTwain::SaveUnchanged(const QString&) {}
void TfrmTwain::SaveEncoded(const QString&) {}
void TfrmTwain::StartJpegSave(const QString&) {}
void TfrmTwain::FinishJpegSave(QObject*) {}
void TfrmTwain::acFileInfoExecute() {}

} // namespace lumivo::workspace
