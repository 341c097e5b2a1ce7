/*
 * Lets running copies of the program find each other and exchange window messages over one local
 * socket per window class. TWindowClassServer publishes a socket at WindowClassPath and answers
 * one-line requests: TITLE with its title, and POST with OK before it calls its handler. Request
 * is the client side: it connects, sends a line and reads one line back, giving up after a timeout
 * or a long answer. FindWindowTitle, FindOtherInstance, FindOtherEdition and PostWindowMessage are
 * built on Request.
 */
#include "platform/core/WindowSocket.h"

#include "platform/core/InstanceGuard.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <optional>

namespace lumivo::platform {
namespace {

// Each stage (connect, write, each wait for data) gets this long on its own, so a whole request
// can take several seconds.
constexpr int kTimeoutMs = 1000;
// The longest request line the server waits for; more buffered bytes without a newline drop the
// connection.
constexpr qint64 kMaxRequest = 256;

// Sends one request line and reads one answer line; empty on any failure.
std::optional<QByteArray> Request(const QString& windowClass, const QByteArray& line)
{
    const QString path = WindowClassPath(windowClass);
    if (path.isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kTimeoutMs))
        return std::nullopt;
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return std::nullopt;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(kTimeoutMs))
            return std::nullopt;
        answer += socket.readAll();
        // An answer over 4 KB without a newline is abandoned rather than read without end.
        if (answer.size() > 4096)
            return std::nullopt;
    }
    socket.disconnectFromServer();
    // Only the text before the first newline is returned, without the newline.
    return answer.left(answer.indexOf('\n'));
}

} // namespace

QString WindowClassPath(const QString& windowClass)
{
    const QString folder = RuntimeFolder();
    // With no runtime folder there is no path, and both Listen and Request fail on an empty path.
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + windowClass;
}

TWindowClassServer::TWindowClassServer(const QString& windowClass, TitleFunction title, MessageFunction onMessage,
                                       QObject* parent)
    : QObject(parent), m_windowClass(windowClass), m_title(std::move(title)), m_onMessage(std::move(onMessage)),
      m_server(new QLocalServer(this))
{
    // Restricts the socket to the user who owns the process.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TWindowClassServer::OnNewConnection);
}

TWindowClassServer::~TWindowClassServer() { m_server->close(); }

QString TWindowClassServer::ServerPath() const { return WindowClassPath(m_windowClass); }

bool TWindowClassServer::Listen()
{
    const QString path = ServerPath();
    if (path.isEmpty())
        return false;
    // Clears a socket file left behind so that listen can create its own; this also takes the name
    // away from a live server, hence the instance lock in the header.
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

void TWindowClassServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes already buffered when the connection is taken up are handled now rather than left
        // for a later readyRead.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void TWindowClassServer::OnReadyRead(QLocalSocket* socket)
{
    // A partial line waits for more data, unless it is already longer than any valid request.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxRequest).trimmed();
    const QList<QByteArray> words = line.split(' ');
    if (line == "TITLE") {
        // Newlines in the title become spaces, so the answer stays one line for Request.
        socket->write((m_title ? m_title() : QString()).toUtf8().replace('\n', ' ') + '\n');
    } else if (words.size() == 4 && words[0] == "POST") {
        bool okMessage = false, okW = false, okL = false;
        const int message = words[1].toInt(&okMessage);
        const qint64 w = words[2].toLongLong(&okW);
        const qint64 l = words[3].toLongLong(&okL);
        if (okMessage && okW && okL) {
            // OK is flushed before the handler runs, so the poster's wait ends without waiting on
            // the handler.
            socket->write("OK\n");
            socket->flush();
            if (m_onMessage)
                m_onMessage(message, w, l);
            return;
        }
        socket->write("ERROR\n");
    } else {
        socket->write("ERROR\n");
    }
    socket->flush();
}

QString FindWindowTitle(const QString& windowClass, int maxChars)
{
    return QString::fromUtf8(Request(windowClass, "TITLE").value_or(QByteArray())).left(maxChars);
}

bool FindOtherInstance()
{
    return FindWindowTitle(QStringLiteral("TfrmTwain")).contains(QLatin1String("Lumivo"));
}

bool FindOtherEdition()
{
    // The second class is asked only when no window of the first exists, even one with an empty title.
    std::optional<QByteArray> answer = Request(QStringLiteral("TfrmMainZV.UnicodeClass"), "TITLE");
    if (!answer)
        answer = Request(QStringLiteral("TfrmTwain.UnicodeClass"), "TITLE");
    // Cut to 49 characters before the search, so a name beyond that is not found.
    const QString title = QString::fromUtf8(answer.value_or(QByteArray())).left(49);
    return title.contains(QLatin1String("Lumivo")) || title.contains(QLatin1String("MEDIVANT"));
}

bool PostWindowMessage(const QString& windowClass, int message, qint64 wParam, qint64 lParam)
{
    // For example, message 1024 with 1 and 0 sends "POST 1024 1 0"; only an answer of exactly "OK"
    // counts as delivered.
    const QByteArray line = "POST " + QByteArray::number(message) + ' ' + QByteArray::number(wParam) + ' ' +
                            QByteArray::number(lParam);
    return Request(windowClass, line).value_or(QByteArray()) == "OK";
}

} // namespace lumivo::platform
