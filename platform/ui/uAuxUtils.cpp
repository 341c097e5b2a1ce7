/*
 * Qt user-interface helpers for the help window, the F1 key, the active language, real message
 * boxes and the program's window icon. Module-level QPointers hold the help dialog, its browser,
 * the program's translator and Qt's Czech translator. Because QPointers become null once their
 * object is deleted, the presence checks keep working after a delete. InstallLanguage,
 * InstallTranslation and RemoveTranslation coordinate only through g_translation and g_qtCzech,
 * each one replacing what the others installed.
 */
#include "platform/ui/uAuxUtils.h"

#include "platform/core/Error.h"
#include "platform/core/ProgramMessage.h"
#ifdef LUMIVO_HAVE_TRANSLATIONS
#include "platform/ui/Translations.h"
#endif

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextStream>
#include <QTextBrowser>
#include <QTranslator>
#include <QVBoxLayout>

// The pages live in a static library: registering them by hand keeps the linker from dropping them.
static void InitHelpResources() { Q_INIT_RESOURCE(help); }
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace lumivo::platform {
namespace {

// Null until the help is first opened, and null again after CloseAllHelpWindows deletes the
// dialog.
QPointer<QDialog> g_help;
QPointer<QTranslator> g_translation;
QPointer<QTranslator> g_qtCzech;
// A child of g_help, so it is destroyed with the dialog and never needs deleting on its own.
QPointer<QTextBrowser> g_browser;

class TMessageBoxPresenter : public IMessagePresenter {
public:
    void ShowMessage(const QString& text, TMessageKind kind) override
    {
        // Any kind other than mkError or mkWarning gets the information icon.
        QMessageBox::Icon icon = kind == mkError     ? QMessageBox::Critical
                                 : kind == mkWarning ? QMessageBox::Warning
                                                     : QMessageBox::Information;
        // Unlike Ask, this box has no parent window.
        QMessageBox box(icon, QStringLiteral("Lumivo"), text, QMessageBox::Ok);
        box.exec();
    }

    TAnswer Ask(const TQuestion& question) override
    {
        QMessageBox::Icon icon = question.Icon == qiWarning       ? QMessageBox::Warning
                                 : question.Icon == qiInformation ? QMessageBox::Information
                                 : question.Icon == qiError       ? QMessageBox::Critical
                                                                  : QMessageBox::Question;
        // A Buttons value other than the three listed falls back to Ok and Cancel.
        QMessageBox::StandardButtons buttons = question.Buttons == qbYesNo         ? QMessageBox::Yes | QMessageBox::No
                                               : question.Buttons == qbYesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                               : question.Buttons == qbRetryClose  ? QMessageBox::Retry | QMessageBox::Close
                                                                                   : QMessageBox::Ok | QMessageBox::Cancel;
        QMessageBox box(icon, question.Caption, question.Text, buttons, QApplication::activeWindow());
        // Only qbRetryClose creates a Retry button, so only that case has its text replaced.
        if (QAbstractButton* retry = box.button(QMessageBox::Retry))
            retry->setText(QCoreApplication::translate("lumivo::platform::Messages", "Zkusit znovu"));
        // qbRetryClose has no Cancel button, so a default of anCancel is mapped to Close, which is
        // also what ToButton would otherwise point at in vain.
        box.setDefaultButton(question.Buttons == qbRetryClose && question.DefaultButton == anCancel
                                 ? QMessageBox::Close
                                 : ToButton(question.DefaultButton));
        // Close, Cancel and Escape all end up in the default branch and answer anCancel.
        switch (box.exec()) {
        case QMessageBox::Yes: return anYes;
        case QMessageBox::No: return anNo;
        case QMessageBox::Ok: return anOk;
        case QMessageBox::Retry: return anRetry;
        default: return anCancel;
        }
    }

private:
    // anCancel, and any answer not listed, maps to Cancel.
    static QMessageBox::StandardButton ToButton(TAnswer answer)
    {
        switch (answer) {
        case anYes: return QMessageBox::Yes;
        case anNo: return QMessageBox::No;
        case anOk: return QMessageBox::Ok;
        case anRetry: return QMessageBox::Retry;
        default: return QMessageBox::Cancel;
        }
    }
};

// A single presenter that lives for the whole program; InstallMessageBoxPresenter hands out its
// address.
TMessageBoxPresenter g_boxPresenter;

} // namespace

QString HelpContentsUrl() { return QStringLiteral("qrc:/help/index.html"); }

void ShowHelpContents()
{
    InitHelpResources();
    // The dialog is built once; later calls only reset its page and bring it to the front.
    if (!g_help) {
        g_help = new QDialog(nullptr, Qt::Window);
        // Closing only hides the dialog, so the dialog and its QPointer survive to be shown again.
        g_help->setAttribute(Qt::WA_DeleteOnClose, false);
        g_help->setObjectName(QStringLiteral("frmHelp"));
        g_help->setWindowTitle(QCoreApplication::translate("lumivo::platform::Help", "Lumivo - Nápověda"));
        g_help->resize(760, 560);
        auto* layout = new QVBoxLayout(g_help);
        layout->setContentsMargins(0, 0, 0, 0);
        g_browser = new QTextBrowser(g_help);
        g_browser->setObjectName(QStringLiteral("browser"));
        g_browser->setOpenExternalLinks(false);
        layout->addWidget(g_browser);
    }
    // The page is set on every call, so a reopened help always starts at the contents.
    g_browser->setSource(QUrl(HelpContentsUrl()));
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
}

QWidget* HelpWindow() { return g_help; }

void CloseAllHelpWindows()
{
    if (g_help) {
        g_help->close();
        // close() alone would only hide the dialog; delete destroys it together with the browser
        // and clears both QPointers.
        delete g_help;
    }
}

void InstallHelpKey(QWidget* window)
{
    // The shortcut is a child of the window, and the WindowShortcut context makes F1 work from any
    // widget inside that window.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [] { ShowHelpContents(); });
}

void InstallCzechTranslation() { InstallLanguage(TLanguage::Czech); }

void InstallLanguage(TLanguage language)
{
    // English removes Qt's Czech texts and installs the program's "en" translation.
    if (language == TLanguage::English) {
        // The program's texts in English; Qt's own texts are English without a translation of theirs.
        if (g_qtCzech) {
            QCoreApplication::removeTranslator(g_qtCzech);
            delete g_qtCzech;
        }
        InstallTranslation(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return;
    }
    // Czech removes the program's translation, so the source texts, which are Czech, show again.
    RemoveTranslation();
    // When an earlier load failed, g_qtCzech is still null, so each Czech call tries to load it
    // again.
    if (!g_qtCzech) {
        auto* translator = new QTranslator(qApp);
        // Looks for qtbase_cs.qm in Qt's installed translations directory.
        if (translator->load(QLocale(QLocale::Czech), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            g_qtCzech = translator;
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
        }
    }
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
}

bool InstallLanguageFromArguments(QStringList& arguments)
{
    QString option;
    try {
        option = TakeLanguageOption(arguments);
    } catch (const Error& e) {
        // On a bad option no language is installed and the option is not remembered.
        QTextStream(stderr) << e.text() << '\n';
        return false;
    }
    SetLanguageOption(option);
    InstallLanguage(ChooseLanguage(option, TLocaleEnvironment::Current()));
    return true;
}

bool InstallTranslation(const QString& language)
{
#ifdef LUMIVO_HAVE_TRANSLATIONS
    // Only "en" is carried, so every other language is refused before anything is loaded.
    if (language != QLatin1String("en"))
        return false;
    InitTranslationResources();
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral(":/translations/lumivo_%1.qm").arg(language))) {
        delete translator;
        return false;
    }
    // The old translation is removed only after the new one has loaded, so a failed load leaves it
    // in place.
    RemoveTranslation();
    g_translation = translator;
    QCoreApplication::installTranslator(translator);
    return true;
#else
    Q_UNUSED(language);
    return false;
#endif
}

void RemoveTranslation()
{
    // After the delete the QPointer is null, so a second call does nothing.
    if (g_translation) {
        QCoreApplication::removeTranslator(g_translation);
        delete g_translation;
    }
}

void InstallMessageBoxPresenter() { SetMessagePresenter(&g_boxPresenter); }

void InstallProgramIdentity()
{
    InitIconResources();
    QIcon icon;
    // Each size is registered as its own file, so Qt can pick the nearest one for each place it
    // draws the icon.
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/lumivo-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.lumivo.Lumivo"));
}

} // namespace lumivo::platform
