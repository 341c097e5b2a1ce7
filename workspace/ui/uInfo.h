#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace lumivo::imaging {
class TPictureOptions;
}

namespace lumivo::workspace {

// The picture information dialog: name, file size and pixel size of the current picture on the first page, its
// EXIF tags on the second ("Metadata"), which is shown only for a picture that has them. Created once, shown
// modelessly; the main window fills it each time it shows it.
class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget* parent = nullptr);

    QTabWidget* pcInfo = nullptr;
    QWidget* tbPicture = nullptr;
    QWidget* tbExif = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* lName = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lSize = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lWidth = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* lHeight = nullptr;
    QTreeWidget* lvExif = nullptr;
    QPushButton* Button1 = nullptr;

    // Shows or hides the "Metadata" tab.
    void SetMetadataPageVisible(bool visible);
    bool MetadataPageVisible() const;

    // Without metadata the list is left as it is; otherwise it is emptied and gets one row per tag of the main
    // EXIF table, in the order found: description, display value.
    static void FillMetadataList(QTreeWidget* listView, const imaging::TPictureOptions& options);

    void Button1Click();
    void FormDeactivate();

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace lumivo::workspace
