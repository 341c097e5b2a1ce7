// Every window the start-up creates, and the set-up program's, shown one by one: no label, button, check box or
// group title may be smaller than its text needs, in Czech and in English, at the usual font and a larger one.
// The same program runs again at QT_SCALE_FACTOR=1.5 and 2 on a large screen (see CMakeLists.txt).
#include "app/ui/uStartup.h"
#include "platform/core/ProgramMessage.h"
#include "tests/support/TempHome.h"
#include "tools/ui/uSetupWizard.h"
#include "workspace/ui/uMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWizard>
#include <gtest/gtest.h>

#include <set>

namespace lumivo {
namespace {

// What a control needs for its text, and whether it has it.
QString Clipped(QWidget* control)
{
    const QSize has = control->size();
    QSize needs;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            return {};
        text = label->text();
        if (label->wordWrap()) {
            // A wrapping label may take more lines, but its longest word and its lines must fit.
            needs = QSize(label->minimumSizeHint().width(), label->heightForWidth(has.width()));
        } else {
            needs = label->sizeHint();
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (button->text().trimmed().isEmpty())
            return {};
        text = button->text();
        needs = button->sizeHint();
        if (qobject_cast<QPushButton*>(button)) {
            // The style's 80-pixel minimum of a push button is a look, not a need: its text and frame are.
            const QFontMetrics metrics = button->fontMetrics();
            const QString shown = QString(text).remove(QLatin1Char('&'));
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                               2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            needs = QSize(metrics.horizontalAdvance(shown) + margin, metrics.height() + 4);
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        if (group->title().isEmpty())
            return {};
        text = group->title();
        needs = group->minimumSizeHint();
    } else {
        return {};
    }
    if (has.width() >= needs.width() && has.height() >= needs.height())
        return {};
    return QStringLiteral("%1 %2 \"%3\": %4x%5, needs %6x%7")
        .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName(), text)
        .arg(has.width())
        .arg(has.height())
        .arg(needs.width())
        .arg(needs.height());
}

// Layout requests travel up one parent per pass, as the running program's event loop carries them.
void Settle()
{
    for (int pass = 0; pass < 4; ++pass)
        QApplication::processEvents();
}

void CheckVisibleControls(QWidget* window, std::set<QString>& problems)
{
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window) || control->window() != window)
            continue;
        const QString clipped = Clipped(control);
        if (!clipped.isEmpty())
            problems.insert(QStringLiteral("%1 (%2): %3").arg(window->objectName(), window->windowTitle(), clipped));
    }
}

// Shows the window at the size it opens with, and checks every page of its tab and stacked pages.
void CheckWindow(QWidget* window, std::set<QString>& problems)
{
    window->show();
    Settle();
    CheckVisibleControls(window, problems);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        const int current = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            Settle();
            CheckVisibleControls(window, problems);
        }
        tabs->setCurrentIndex(current);
    }
    if (auto* wizard = qobject_cast<QWizard*>(window)) {
        for (int page : wizard->pageIds()) {
            wizard->setStartId(page);
            wizard->restart();
            Settle();
            CheckVisibleControls(window, problems);
        }
    }
    window->hide();
}

std::set<QString> ProblemsOfEveryWindow(const QStringList& language)
{
    test::TTempHome home;
    home.write(QStringLiteral("config.xml"), "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n  <Lumivo>\r\n"
                                             "    <General CameraType='6'/>\r\n  </Lumivo>\r\n</XML>");
    TRecordingPresenter messages;
    TScopedPresenter scope(&messages);
    std::set<QString> problems;
    app::TStartupHooks hooks;
    hooks.RunMessageLoop = false;
    hooks.OnRunning = [&](const app::TProgramWindows& run) {
        const workspace::TfrmTwain& main = *run.frmTwain;
        // Every top-level window of the run, whoever added it: the start-up's, and the main window's file dialogs.
        std::vector<QWidget*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isWindow() && !qobject_cast<QMenu*>(widget) && !widget->inherits("QTipLabel") &&
                !widget->inherits("QComboBoxPrivateContainer") && !widget->inherits("QCompleter"))
                windows.push_back(widget);
        for (QWidget* dialog : {static_cast<QWidget*>(main.OpenDialog), static_cast<QWidget*>(main.dlgSave)})
            if (std::find(windows.begin(), windows.end(), dialog) == windows.end())
                windows.push_back(dialog);
        for (QWidget* window : windows)
            CheckWindow(window, problems);
    };
    EXPECT_EQ(app::LumivoMain(language + QStringList{QStringLiteral("-NOCAMERA")}, hooks), 0);
    tools::TfrmSetupWizard wizard(false);
    wizard.OnStartProgram = [](const QStringList&) { return true; };
    CheckWindow(&wizard, problems);
    return problems;
}

TEST(LayoutFit, EveryWindowFitsItsTextsInBothLanguagesAtTwoFontSizes)
{
    const QFont usual = QApplication::font();
    for (double fontScale : {1.0, 1.5}) {
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() * fontScale);
        QApplication::setFont(font);
        for (const QStringList& language : {QStringList{"--lang", "cs"}, QStringList{"--lang", "en"}}) {
            SCOPED_TRACE(testing::Message() << language.join(' ').toStdString() << ", font x" << fontScale);
            const std::set<QString> problems = ProblemsOfEveryWindow(language);
            for (const QString& problem : problems)
                ADD_FAILURE() << problem.toStdString();
        }
    }
    QApplication::setFont(usual);
}

} // namespace
} // namespace lumivo
