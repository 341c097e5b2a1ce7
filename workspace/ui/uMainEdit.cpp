#include "workspace/ui/uMain.h"

namespace lumivo::workspace {

void TfrmTwain::BeginEdit(TEditKind) {}
void TfrmTwain::acEditUndoExecute() {}
void TfrmTwain::UndoLastEdit() {}
void TfrmTwain::btnFlipClick() {}
void TfrmTwain::btnMirrorClick() {}
void TfrmTwain::btnRotateClick() {}
void TfrmTwain::btnRotateClkClick() {}
void TfrmTwain::btnCropClick() {}
void TfrmTwain::acEditCopyExecute() {}
void TfrmTwain::acEditPasteExecute() {}
void TfrmTwain::btnResizeClick() {}
void TfrmTwain::ApplyResize() {}
void TfrmTwain::btnAdjustRGBClick() {}
void TfrmTwain::btnAdjustBCClick() {}
void TfrmTwain::ApplyAdjustment() {}

} // namespace lumivo::workspace
