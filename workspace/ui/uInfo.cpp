/*
 * Builds the fixed-size, modeless information dialog by hand: a picture page of caption and value
 * label pairs, a metadata page holding a two-column list, and an Ok button that closes it. Callers
 * can hide or show the metadata page, and FillMetadataList fills any given list from a picture's
 * options. Whenever the dialog loses activation, it raises itself above the other windows.
 */
#include "workspace/ui/uInfo.h"

#include "imaging/core/uOptionsObject.h"
#include "platform/ui/uAuxUtils.h"

#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumivo::workspace {

TfrmInfo::TfrmInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(tr("Informace"));
    setFixedSize(302, 244);
    setModal(false);

    pcInfo = new QTabWidget(this);
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    pcInfo->setGeometry(0, 0, 302, 193);

    // Created without a parent; addTab below makes the tab widget its parent.
    tbPicture = new QWidget;
    tbPicture->setObjectName(QStringLiteral("tbPicture"));
    Label4 = new QLabel(tr("Obrázek"), tbPicture);
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    Label4->move(16, 8);
    // Puts a caption at x 24 and its value at x 112 on the same row, the value as tall as the
    // caption's size hint so their text lines up; values can be selected for copying. Rows lie 24
    // pixels apart: 32, 56, 80, 104.
    auto pair = [this](QLabel*& caption, QLabel*& value, const QString& text, int y) {
        caption = new QLabel(text, tbPicture);
        caption->move(24, y);
        value = new QLabel(tbPicture);
        value->setGeometry(112, y, 180, caption->sizeHint().height());
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    };
    pair(Label8, lName, tr("Jméno"), 32);
    pair(Label5, lSize, tr("Velikost"), 56);
    pair(Label6, lWidth, tr("Šířka"), 80);
    pair(Label7, lHeight, tr("Výška"), 104);
    lName->setObjectName(QStringLiteral("lName"));
    lSize->setObjectName(QStringLiteral("lSize"));
    lWidth->setObjectName(QStringLiteral("lWidth"));
    lHeight->setObjectName(QStringLiteral("lHeight"));
    pcInfo->addTab(tbPicture, tr("Obrázek"));

    tbExif = new QWidget;
    tbExif->setObjectName(QStringLiteral("tbExif"));
    lvExif = new QTreeWidget(tbExif);
    lvExif->setObjectName(QStringLiteral("lvExif"));
    lvExif->setColumnCount(2);
    lvExif->setHeaderLabels({tr("Položka"), tr("Hodnota")});
    lvExif->setRootIsDecorated(false);
    lvExif->setColumnWidth(0, 100);
    lvExif->setColumnWidth(1, 170);
    auto* fill = new QVBoxLayout(tbExif); // the list fills its page whatever size the style gives it
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(lvExif);
    pcInfo->addTab(tbExif, tr("Metadata"));

    Button1 = new QPushButton(tr("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(112, 208, 75, 25);
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    platform::InstallHelpKey(this);
}

// indexOf still finds a hidden page, so the page can be shown again after hiding.
void TfrmInfo::SetMetadataPageVisible(bool visible) { pcInfo->setTabVisible(pcInfo->indexOf(tbExif), visible); }

bool TfrmInfo::MetadataPageVisible() const { return pcInfo->isTabVisible(pcInfo->indexOf(tbExif)); }

void TfrmInfo::FillMetadataList(QTreeWidget* listView, const imaging::TPictureOptions& options)
{
    // Only options with metadata touch the list: it is then cleared and refilled with one row per
    // entry, description then value, in the options' order.
    if (!options.HasMetadata())
        return;
    listView->clear();
    for (const imaging::TMetadataEntry& entry : options.Metadata())
        new QTreeWidgetItem(listView, {entry.Description, entry.Value});
}

void TfrmInfo::Button1Click() { close(); }

// A modeless dialog that stays above the main window: losing activation brings it to the front again.
void TfrmInfo::FormDeactivate()
{
    if (isVisible())
        raise();
}

void TfrmInfo::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange comes both on gaining and on losing activation; the isActiveWindow check
    // lets only a loss raise the dialog.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

} // namespace lumivo::workspace
