#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace lumivo::platform {

// Every main window publishes a local socket named after its window class in the user's private runtime
// folder. A peer asks it for its title ("TITLE") or posts it a window message ("POST <message> <w> <l>").
// Only the same user can reach the folder, which is what makes posted messages trustworthy.
class TWindowClassServer : public QObject {
    Q_OBJECT
public:
    using TitleFunction = std::function<QString()>;
    using MessageFunction = std::function<void(int message, qint64 wParam, qint64 lParam)>;

    TWindowClassServer(const QString& windowClass, TitleFunction title, MessageFunction onMessage,
                       QObject* parent = nullptr);
    ~TWindowClassServer() override;

    // Starts answering. A socket left behind by a copy that crashed is replaced, so call this only while
    // holding the instance lock (or for a class no other copy of this program publishes).
    bool Listen();
    QString ServerPath() const;

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QString m_windowClass;
    TitleFunction m_title;
    MessageFunction m_onMessage;
    QLocalServer* m_server;
};

// The socket path of a window class.
QString WindowClassPath(const QString& windowClass);

// The title of the first window of that class, cut to maxChars characters; empty when there is none.
QString FindWindowTitle(const QString& windowClass, int maxChars = 49);

// A window of class "TfrmTwain" with "Lumivo" in its title.
bool FindOtherInstance();
// A main window of a sibling edition ("TfrmMainZV.UnicodeClass", else "TfrmTwain.UnicodeClass") with
// "Lumivo" or "MEDIVANT" in its title.
bool FindOtherEdition();

// Posts a window message to the window of that class; false when no such window answers.
bool PostWindowMessage(const QString& windowClass, int message, qint64 wParam = 0, qint64 lParam = 0);

} // namespace lumivo::platform
