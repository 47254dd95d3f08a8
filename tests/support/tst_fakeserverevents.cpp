// The fake server's event port, driven with raw sockets: the authorisation
// line and its answer, the XML stream both ways, pushed events and the
// event-port faults.

#include "fakeservertests.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QXmlStreamReader>

namespace {

// A raw event-port client that keeps every byte it receives.
class EventClient : public QObject
{
public:
    explicit EventClient(const FakeServer &server, bool tls = false)
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] { received += socket.readAll(); });
        if (tls) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.addCaCertificate(FakeServer::testCertificate());
            socket.setSslConfiguration(config);
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.eventPort());
            // The server shares this thread: wait without blocking it.
            ready = QTest::qWaitFor([this] { return socket.isEncrypted(); }, 5000);
        } else {
            socket.connectToHost(QHostAddress::LocalHost, server.eventPort());
            ready = socket.waitForConnected(5000);
        }
    }

    bool signIn(const QString &user, const QString &password)
    {
        socket.write("Authorization: Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64() + "\n");
        return waitFor("\n");
    }

    bool waitFor(const QByteArray &text, int ms = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!received.contains(text) && timer.elapsed() < ms)
            QTest::qWait(10);
        return received.contains(text);
    }

    // Elements of the server's stream after the answer line.
    QList<QPair<QString, QString>> events() const
    {
        QList<QPair<QString, QString>> out;
        QXmlStreamReader reader(received.mid(received.indexOf('\n') + 1));
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("event"))
                out.append({reader.attributes().value(QLatin1String("type")).toString(),
                            reader.attributes().value(QLatin1String("resource")).toString()});
        }
        return out;
    }

    QSslSocket socket;
    QByteArray received;
    bool ready = false;
};

} // namespace

class TstFakeServerEvents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void authorisationLine_data();
    void authorisationLine();
    void pushedEvents();
    void clientEvents_data();
    void clientEvents();
    void malformedClientStream();
    void malformedServerEvent();
    void greetingInOneWrite();
    void keepAlive();
    void closeStreams();
    void refuseAndResume();
    void alwaysUnauthorised();
    void delayedAnswer();
    void answerOverride();
    void overlongLine();
    void tlsEventPort();
    void teamModePushes();

private:
    FakeServer *m_server = nullptr;
};

void TstFakeServerEvents::init()
{
    m_server = new FakeServer(FakeServer::Plain, this);
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    m_server->addUser(QStringLiteral("alice"), QStringLiteral("s\u00e9cret"));
    m_server->addUser(QStringLiteral("bob"), QStringLiteral("hunter2"));
}

void TstFakeServerEvents::cleanup()
{
    dropServer(m_server);
}

void TstFakeServerEvents::authorisationLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("violation");
    QTest::newRow("good, UTF-8 password") << QByteArray("Authorization: Basic YWxpY2U6c8OpY3JldA==\n")
                                          << QByteArray("200 OK\n") << QString();
    QTest::newRow("wrong password") << QByteArray("Authorization: Basic YWxpY2U6d3Jvbmc=\n")
                                    << QByteArray("401 Unauthorized\n") << QString();
    QTest::newRow("not basic") << QByteArray("Hello\n") << QByteArray("401 Unauthorized\n") << QString();
    QTest::newRow("CRLF") << QByteArray("Authorization: Basic YWxpY2U6c8OpY3JldA==\r\n") << QByteArray("200 OK\n")
                          << QStringLiteral("LF only");
}

void TstFakeServerEvents::authorisationLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    QFETCH(QString, violation);
    if (!violation.isEmpty())
        m_server->expectViolation(violation);
    EventClient client(*m_server);
    QVERIFY(client.ready);
    client.socket.write(line);
    QVERIFY(client.waitFor("\n"));
    QVERIFY(client.received.startsWith(answer));
    QCOMPARE(m_server->authLines(), QList<QByteArray>{line});
    QCOMPARE(m_server->eventConnectAttempts().size(), 1);
    const bool ok = answer.startsWith("200");
    QCOMPARE(m_server->eventConnectAttempts().first().accepted, ok);
    if (ok) {
        QVERIFY(client.waitFor("<pd-event-stream>"));
        QVERIFY(client.received.contains("<?xml version=\"1.0\" encoding=\"UTF-8\"?><pd-event-stream>"));
        QTRY_COMPARE(m_server->eventStreamCount(QStringLiteral("alice")), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(client.socket.state(), QAbstractSocket::UnconnectedState, 3000);
    }
    if (!violation.isEmpty())
        QVERIFY(!m_server->violations().isEmpty());
}

void TstFakeServerEvents::pushedEvents()
{
    EventClient alice(*m_server), bob(*m_server);
    QVERIFY(alice.signIn(QStringLiteral("alice"), QStringLiteral("s\u00e9cret")));
    QVERIFY(bob.signIn(QStringLiteral("bob"), QStringLiteral("hunter2")));
    QTRY_COMPARE(m_server->eventStreamCount(QStringLiteral("alice")), 1);
    const QByteArray inner = "<body><li class=\"pd-user-presence\"><span class=\"pd-user-nick\">carol</span></li></body>";
    QCOMPARE(m_server->pushEvent(QStringLiteral("alice"), QStringLiteral("add"), QStringLiteral("/users/alice/friends"), inner), 1);
    QVERIFY(alice.waitFor("</event>"));
    QVERIFY(alice.received.contains("<event type=\"add\" resource=\"/users/alice/friends\">" + inner + "</event>"));
    QCOMPARE(alice.events(), (QList<QPair<QString, QString>>{{"add", "/users/alice/friends"}}));
    QTest::qWait(50);
    QVERIFY(!bob.received.contains("<event")); // only to the user concerned
    const FakeEventRecord last = m_server->eventLog().last();
    QCOMPARE(last.direction, FakeEventRecord::FromServer);
    QCOMPARE(last.user, QStringLiteral("alice"));
    QCOMPARE(last.resource, QStringLiteral("/users/alice/friends"));
    // Two streams of one user both get it.
    EventClient second(*m_server);
    QVERIFY(second.signIn(QStringLiteral("alice"), QStringLiteral("s\u00e9cret")));
    QTRY_COMPARE(m_server->eventStreamCount(QStringLiteral("alice")), 2);
    QCOMPARE(m_server->pushEvent(QStringLiteral("alice"), QStringLiteral("remove"), QStringLiteral("/users/alice/friends"), inner), 2);
    QVERIFY(second.waitFor("remove"));
}

void TstFakeServerEvents::clientEvents_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QString>("idleness");
    QTest::addColumn<QString>("violation");
    auto event = [](const QByteArray &user, const QByteArray &type, const QByteArray &word) {
        return "<event resource=\"/users/" + user + "/idleness\" type=\"" + type + "\"><span class=\"pd-idleness\">" + word
               + "</span></event>\n";
    };
    QTest::newRow("active") << event("alice", "add", "active") << QStringLiteral("active") << QString();
    QTest::newRow("idle") << event("alice", "add", "idle") << QStringLiteral("idle") << QString();
    QTest::newRow("bad word") << event("alice", "add", "away") << QString() << QStringLiteral("idleness word \"away\"");
    QTest::newRow("wrong type") << event("alice", "set", "idle") << QStringLiteral("idle") << QStringLiteral("not \"add\"");
    QTest::newRow("other resource") << event("bob", "add", "idle") << QString() << QStringLiteral("unexpected client event");
}

void TstFakeServerEvents::clientEvents()
{
    QFETCH(QByteArray, event);
    QFETCH(QString, idleness);
    QFETCH(QString, violation);
    EventClient client(*m_server);
    QVERIFY(client.signIn(QStringLiteral("alice"), QStringLiteral("s\u00e9cret")));
    client.socket.write("<pd-event-stream>\n");
    // Split in two writes: the server's reader is incremental.
    client.socket.write(event.left(20));
    client.socket.flush();
    QTest::qWait(20);
    client.socket.write(event.mid(20));
    QTRY_VERIFY(!m_server->eventLog().isEmpty());
    const FakeEventRecord r = m_server->eventLog().last();
    QCOMPARE(r.direction, FakeEventRecord::FromClient);
    QCOMPARE(r.user, QStringLiteral("alice"));
    QCOMPARE(r.bytes, event.trimmed());
    QCOMPARE(m_server->user(QStringLiteral("alice")).idleness, idleness);
    if (violation.isEmpty())
        QVERIFY(m_server->violations().isEmpty());
    else
        takeOneViolation(*m_server, violation);
}

void TstFakeServerEvents::malformedClientStream()
{
    EventClient client(*m_server);
    QVERIFY(client.signIn(QStringLiteral("alice"), QStringLiteral("s\u00e9cret")));
    client.socket.write("<stream>\n<event resource=\"/users/alice/idleness\" type=\"add\"><span></event>");
    QTRY_COMPARE(m_server->violations().size(), 2);
    QVERIFY(m_server->violations().at(0).contains(QLatin1String("root is <stream>")));
    QVERIFY(m_server->violations().at(1).contains(QLatin1String("not well-formed")));
    m_server->clearViolations();
}

void TstFakeServerEvents::malformedServerEvent()
{
    EventClient client(*m_server);
    QVERIFY(client.signIn(QStringLiteral("alice"), QStringLiteral("s\u00e9cret")));
    QTRY_COMPARE(m_server->eventStreamCount(QStringLiteral("alice")), 1);
    QCOMPARE(m_server->sendMalformedEvent(QStringLiteral("alice")), 1);
    QVERIFY(client.waitFor("</event>"));
    QXmlStreamReader reader(client.received.mid(client.received.indexOf('\n') + 1));
    while (!reader.atEnd())
        reader.readNext();
    QVERIFY(reader.hasError());
    QVERIFY(reader.error() != QXmlStreamReader::PrematureEndOfDocumentError);
}

void TstFakeServerEvents::greetingInOneWrite()
{
    m_server->setEventGreetingExtra("<event type=\"add\" resource=\"/chats/7\"/><event type=\"add\" resource=\"/chats/8\"/>");
    EventClient client(*m_server);
    client.socket.write("Authorization: Basic " + QByteArray("bob:hunter2").toBase64() + "\n");
    QVERIFY(client.waitFor("/chats/8"));
    QCOMPARE(client.events().size(), 2);
}

void TstFakeServerEvents::keepAlive()
{
    m_server->setEventKeepAlive(30);
    EventClient client(*m_server);
    QVERIFY(client.signIn(QStringLiteral("bob"), QStringLiteral("hunter2")));
    QVERIFY(client.waitFor("<event type=\"keep-alive\" resource=\"/\"/>"));
}

void TstFakeServerEvents::closeStreams()
{
    EventClient client(*m_server);
    QVERIFY(client.signIn(QStringLiteral("bob"), QStringLiteral("hunter2")));
    QTRY_COMPARE(m_server->eventStreamCount(QStringLiteral("bob")), 1);
    m_server->closeEventStreams();
    QTRY_COMPARE_WITH_TIMEOUT(client.socket.state(), QAbstractSocket::UnconnectedState, 3000);
    QTRY_COMPARE(m_server->eventStreamCount(QStringLiteral("bob")), 0);
}

void TstFakeServerEvents::refuseAndResume()
{
    const quint16 port = m_server->eventPort();
    m_server->setRefuseEventConnections(true);
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!refused.waitForConnected(2000));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);
    m_server->setRefuseEventConnections(false);
    QCOMPARE(m_server->eventPort(), port);
    EventClient client(*m_server);
    QVERIFY(client.signIn(QStringLiteral("bob"), QStringLiteral("hunter2")));
    QVERIFY(client.received.startsWith("200 OK\n"));
}

void TstFakeServerEvents::alwaysUnauthorised()
{
    m_server->setEventAuthAlwaysFails(true);
    EventClient client(*m_server);
    QVERIFY(client.signIn(QStringLiteral("bob"), QStringLiteral("hunter2")));
    QCOMPARE(client.received, QByteArray("401 Unauthorized\n"));
    QTRY_COMPARE_WITH_TIMEOUT(client.socket.state(), QAbstractSocket::UnconnectedState, 3000);
}

void TstFakeServerEvents::delayedAnswer()
{
    m_server->setEventAnswerDelay(200);
    EventClient client(*m_server);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(client.signIn(QStringLiteral("bob"), QStringLiteral("hunter2")));
    QVERIFY(timer.elapsed() >= 180);
    QVERIFY(client.received.startsWith("200 OK\n"));
}

void TstFakeServerEvents::answerOverride()
{
    // An answer without a newline, as a hostile server might send.
    m_server->setEventAnswerOverride(QByteArray(8192, 'x'));
    EventClient client(*m_server);
    client.socket.write("Authorization: Basic " + QByteArray("bob:hunter2").toBase64() + "\n");
    QTRY_COMPARE(client.received.size(), 8192);
    QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(m_server->eventStreamCount(QStringLiteral("bob")), 0);
    // A "200" override counts as a stream even for a bad password.
    m_server->setEventAnswerOverride("200 Fine\n<stream>");
    EventClient second(*m_server);
    QVERIFY(second.signIn(QStringLiteral("bob"), QStringLiteral("wrong")));
    QVERIFY(second.waitFor("<stream>"));
    QTRY_COMPARE(m_server->eventStreamCount(QStringLiteral("bob")), 1);
}

void TstFakeServerEvents::overlongLine()
{
    m_server->expectViolation(QStringLiteral("authorisation line longer"));
    EventClient client(*m_server);
    client.socket.write(QByteArray(5000, 'A'));
    QTRY_COMPARE_WITH_TIMEOUT(client.socket.state(), QAbstractSocket::UnconnectedState, 3000);
    QCOMPARE(m_server->violations().size(), 1);
}

void TstFakeServerEvents::tlsEventPort()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    FakeServer server(FakeServer::Tls);
    QVERIFY(server.start());
    server.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    EventClient client(server, true);
    QVERIFY(client.ready);
    QVERIFY(client.signIn(QStringLiteral("alice"), QStringLiteral("secret")));
    QVERIFY(client.received.startsWith("200 OK\n"));
    // A plain-TCP event port beside HTTPS is a switch of its own.
    FakeServer mixed(FakeServer::Tls);
    mixed.setEventTransport(FakeServer::Plain);
    QVERIFY(mixed.start());
    mixed.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    EventClient plain(mixed);
    QVERIFY(plain.signIn(QStringLiteral("alice"), QStringLiteral("secret")));
    QVERIFY(plain.received.startsWith("200 OK\n"));
}

void TstFakeServerEvents::teamModePushes()
{
    EventClient alice(*m_server), bob(*m_server);
    QVERIFY(alice.signIn(QStringLiteral("alice"), QStringLiteral("s\u00e9cret")));
    QVERIFY(bob.signIn(QStringLiteral("bob"), QStringLiteral("hunter2")));
    QTRY_COMPARE(m_server->eventStreamCount(QStringLiteral("bob")), 1);
    ProbeAs aliceHttp(*m_server, QStringLiteral("alice"), QStringLiteral("s\u00e9cret"));
    ProbeAs bobHttp(*m_server, QStringLiteral("bob"), QStringLiteral("hunter2"));

    // A friend request reaches Bob; his acceptance reaches both.
    QCOMPARE(aliceHttp.post(QStringLiteral("/users/bob/friend-requests"), "dummy").status, 201);
    QVERIFY(bob.waitFor("/users/bob/friend-requests"));
    QCOMPARE(bobHttp.post(QStringLiteral("/users/alice/friend-requests"), "dummy").status, 204);
    QVERIFY(alice.waitFor("/users/alice/friends"));
    QVERIFY(bob.waitFor("/users/bob/friends"));

    // A chat: creation to both, the message to both (the sender gets its echo).
    QCOMPARE(aliceHttp.post(QStringLiteral("/chats"), chatDoc("alice bob")).status, 201);
    QVERIFY(bob.waitFor("/users/bob/chats-current"));
    const quint32 id = m_server->chats().first().id;
    QCOMPARE(aliceHttp.post(QStringLiteral("/chats/%1").arg(id),
                            clientDoc("pd-message", "<div class=\"pd-message\">Hi Bob</div>")).status, 204);
    QVERIFY(bob.waitFor("Hi Bob"));
    QVERIFY(alice.waitFor("Hi Bob"));
    QVERIFY(bob.received.contains("resource=\"/chats/" + QByteArray::number(id) + "\"><body><li class=\"pd-user-ref\">"
                                  "<span class=\"pd-user-nick\">alice</span></li><div class=\"pd-message\">Hi Bob</div></body></event>"));

    // Presence goes to friends.
    const QByteArray presence =
        clientDoc("pd-presence", "<div class=\"pd-presence\"><span class=\"pd-presence-state\">busy</span></div>");
    QCOMPARE(aliceHttp.put(QStringLiteral("/users/alice/presence"), presence).status, 204);
    QVERIFY(bob.waitFor("<span class=\"pd-presence-state\">busy</span>"));
}

PLUMDECK_TEST_MAIN(TstFakeServerEvents)
#include "tst_fakeserverevents.moc"
