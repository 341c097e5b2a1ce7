/*
 * Builds a tool window with a read-only table and a copy button. ShowMeasurements turns the
 * measurements into tab-separated text through imaging::MeasurementsAsText, keeps that text and
 * splits it into the table's header and rows. The copy button then puts the same kept text on the
 * clipboard.
 */
#include "workspace/ui/uMeasure.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumivo::workspace {

TfrmMeasure::TfrmMeasure(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmMeasure"));
    setWindowTitle(tr("Měření"));
    lvMeasure = new QTableWidget(this);
    lvMeasure->setObjectName(QStringLiteral("lvMeasure"));
    lvMeasure->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMeasure->verticalHeader()->hide();
    btnCopy = new QPushButton(tr("Kopírovat"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCopy);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvMeasure, 1);
    layout->addLayout(buttons);
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    resize(520, 240);
    // Starts in the empty state, so the copy button is disabled until measurements are shown.
    ShowMeasurements({}, {});
}

void TfrmMeasure::ShowMeasurements(const std::vector<imaging::TMeasurement>& measurements,
                                   imaging::TPixelSize pixelSize)
{
    // The rows are the clipboard's text itself, so what is seen is what is copied.
    m_text = imaging::MeasurementsAsText(measurements, pixelSize, QLocale::system().decimalPoint().at(0));
    // Blank lines are skipped, so a trailing newline adds no empty row.
    QStringList lines = m_text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line becomes the column labels; empty text gives no columns and no rows.
    const QStringList header = lines.isEmpty() ? QStringList() : lines.takeFirst().split(QLatin1Char('\t'));
    lvMeasure->clear();
    lvMeasure->setColumnCount(int(header.size()));
    lvMeasure->setHorizontalHeaderLabels(header);
    lvMeasure->setRowCount(int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        const QStringList fields = lines[row].split(QLatin1Char('\t'));
        // Fields beyond the header's count are dropped rather than widening the table.
        for (int column = 0; column < fields.size() && column < header.size(); ++column)
            lvMeasure->setItem(row, column, new QTableWidgetItem(fields[column]));
    }
    btnCopy->setEnabled(!measurements.empty());
}

void TfrmMeasure::btnCopyClick() { QGuiApplication::clipboard()->setText(m_text); }

} // namespace lumivo::workspace
